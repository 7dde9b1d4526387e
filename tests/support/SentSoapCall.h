#pragma once

// For tests that link the XML reader (platform): the call a posted SOAP envelope makes.

#include "XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The method element of a posted envelope: its name, its default namespace, and its children's
// names and texts, in order.
struct SentSoapCall
{
    QString method;
    QString xmlns;
    std::vector<std::pair<QString, QString>> args;
};

inline SentSoapCall sentSoapCall(const std::string& body)
{
    XmlDocument doc;
    EXPECT_TRUE(doc.loadXML(QByteArray::fromStdString(body)));
    XmlNode envelope = doc.firstChild();
    while (envelope && !envelope.nodeName().endsWith("Envelope")) {
        envelope = envelope.nextSibling();
    }
    const XmlNode element = envelope.firstChild().firstChild();
    SentSoapCall call{element.nodeName(), {}, {}};
    for (const XmlNode& a : element.attributes()) {
        if (a.nodeName() == "xmlns") {
            call.xmlns = a.nodeValue();
        }
    }
    for (const XmlNode& child : element.childNodes()) {
        call.args.push_back({child.nodeName(), child.text()});
    }
    return call;
}
