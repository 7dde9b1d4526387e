#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

namespace pugi {
class xml_document;
}

class XmlDocument;

// An attribute's name and value as the NUL-terminated UTF-8 the document holds.
struct XmlAttributeText
{
    const char* name;
    const char* value;
};

// One node of a loaded document: the document itself, an element, an attribute, a text,
// the declaration, a comment or a processing instruction. A null node stands for "none".
// A node keeps its document alive.
class XmlNode
{
public:
    XmlNode() = default;

    bool isNull() const { return m_doc == nullptr; }
    explicit operator bool() const { return !isNull(); }

    // Element or attribute name with its prefix; "#document", "#text", "#cdata-section",
    // "#comment" for those kinds, "xml" for the declaration.
    QString nodeName() const;
    // nodeName() as UTF-8 bytes (NUL-terminated unless null), for comparing without converting;
    // valid while the node lives.
    QByteArrayView nameUtf8() const;
    // An attribute's or a text's value; empty for elements and the document.
    QString nodeValue() const;
    // Text of all descendants joined, markup removed.
    QString text() const;
    // Markup of this node, itself included; an element's markup carries the namespace
    // declarations in scope so that it loads again on its own.
    QString xml() const;

    XmlNode firstChild() const;
    XmlNode nextSibling() const;
    std::vector<XmlNode> childNodes() const;
    // How many child nodes there are, counted without a node for each.
    qsizetype childCount() const;
    // Attributes in document order; empty for anything but an element.
    std::vector<XmlNode> attributes() const;
    // The same attributes as texts, into `out` (cleared first): nothing is copied or converted.
    // The texts stay valid while a node of the document lives.
    void attributeTexts(std::vector<XmlAttributeText>& out) const;

private:
    friend class XmlDocument;
    struct Impl;
    XmlNode(std::shared_ptr<const pugi::xml_document> doc, const void* node, bool isAttribute);

    std::shared_ptr<const pugi::xml_document> m_doc;
    const void* m_node = nullptr; // pugi::xml_node_struct* or pugi::xml_attribute_struct*
    bool m_isAttribute = false;
};

// A document loaded from text. Whitespace-only text is dropped, the declaration is kept as
// the first node, attributes stay in document order.
class XmlDocument
{
public:
    XmlDocument();

    // True when the text parsed into a document with one root element; on False the
    // document is empty.
    bool loadXML(const QString& text);
    bool loadXML(const QByteArray& utf8);

    // A document holding a copy of `element` (with the namespace declarations in scope) as its
    // root, or, with a wrapper name, as the only child of a new root of that name. The tree is
    // copied, not printed and parsed again, so every text stays as it was read.
    static XmlDocument fromElement(const XmlNode& element, const QString& wrapper = QString());

    // The document node; null before a successful load.
    XmlNode node() const;

    // The text the document was made from, when its maker keeps it (a result document keeps the
    // whole answer it came in, so it can be passed on as the server wrote it).
    QByteArray sourceText() const { return m_source; }
    void setSourceText(const QByteArray& text) { m_source = text; }

    QString xml() const { return node().xml(); }
    XmlNode firstChild() const { return node().firstChild(); }
    std::vector<XmlNode> childNodes() const { return node().childNodes(); }

private:
    std::shared_ptr<pugi::xml_document> m_doc;
    bool m_loaded = false;
    QByteArray m_source;
};
