#pragma once

#include "XmlDocument.h"

#include <QString>

#include <gtest/gtest.h>

namespace SoapFixtures {

inline const QString kServiceNamespace = QStringLiteral("http://ws.example.com/Common");

// A result document as the SOAP client hands it on: the reply's Body element, holding the method's
// response element in the service namespace, which holds ResultName with Inner as its content.
inline XmlDocument resultDocument(const QString& ResultName, const QString& Inner)
{
    const QString text = QStringLiteral("<soap:Body xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                        "<methodResponse xmlns=\"%1\"><%2>%3</%2></methodResponse></soap:Body>")
                             .arg(kServiceNamespace, ResultName, Inner);
    XmlDocument doc;
    EXPECT_TRUE(doc.loadXML(text)) << text.toStdString();
    return doc;
}

} // namespace SoapFixtures
