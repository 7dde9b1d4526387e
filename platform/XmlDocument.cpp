/*
 * Wraps a pugixml tree in XmlNode and XmlDocument. An XmlNode holds a shared pointer to the
 * document and an opaque pointer to either a pugi node struct or an attribute struct. Impl turns
 * that pointer back into a pugi handle and gives an empty handle for the wrong kind, so pugi calls
 * on it yield nothing. Each load parses into a new shared document, so nodes from an earlier load
 * stay valid. All markup output goes through printNode, which keeps carriage returns from changing
 * meaning when the text is read again.
 */
#include "XmlDocument.h"

#include <pugixml.hpp>

#include <QStringList>

#include <algorithm>
#include <string>

namespace {

// Declarations, comments and processing instructions are kept as nodes so that nodeName, nodeValue
// and xml can report them; pugi's default flags leave them out.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

QString fromUtf8(const pugi::char_t* s)
{
    return QString::fromUtf8(s);
}

// Gathers the printer's output into one std::string, since the printer may call write several
// times.
struct StringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

std::string printRaw(const pugi::xml_node& node)
{
    StringWriter w;
    // format_raw writes no indentation or line breaks, so the text holds only what the nodes hold.
    node.print(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(w.out);
}

// A carriage return in a value that a reader would take as a line break becomes one, as it would
// when read again.
void crToLineFeed(pugi::xml_node top)
{
    // Walks the subtree depth first without recursion, top included. It goes down to a first
    // child, otherwise to the next sibling, climbing parents until one has a sibling, and it stops
    // on climbing back to top.
    for (pugi::xml_node n = top; n;) {
        if (n.type() == pugi::node_cdata || n.type() == pugi::node_comment || n.type() == pugi::node_pi) {
            std::string value = n.value();
            // Only these kinds are rewritten; text nodes keep their carriage returns so that
            // printNode can write them as references.
            std::replace(value.begin(), value.end(), '\r', '\n');
            n.set_value(value.c_str());
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != top && !n.next_sibling())
            n = n.parent();
        if (!n || n == top)
            break;
        n = n.next_sibling();
    }
}

QString printNode(const pugi::xml_node& node)
{
    std::string out = printRaw(node);
    // Most output holds no carriage return and is returned as printed; the copy and the rewrite
    // below happen only when one appears.
    if (out.find('\r') == std::string::npos) {
        return QString::fromStdString(out);
    }
    // The printer writes a carriage return in text as it stands, and a reader turns it into a
    // line feed: the markup would not load into the same text. Text gets "&#13;"; where no
    // reference is possible (CDATA, comments, instructions) it is written as the line feed a
    // reader would make of it.
    pugi::xml_document scratch;
    // For a document node only its children are copied, so the printed text is the document's
    // content without a wrapping node.
    if (node.type() == pugi::node_document) {
        for (const pugi::xml_node& child : node.children()) {
            scratch.append_copy(child);
        }
    } else {
        scratch.append_copy(node);
    }
    // The scratch copy is edited and the caller's tree is not, since that tree belongs to a
    // document held as const.
    crToLineFeed(scratch);
    out.clear();
    for (const pugi::xml_node& child : scratch.children()) {
        out += printRaw(child);
    }
    QString text = QString::fromStdString(out);
    // Each remaining carriage return becomes the reference, so text "a\rb" prints as "a&#13;b".
    text.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return text;
}

// True for a default declaration "xmlns" or a prefixed one such as "xmlns:soap"; a name like
// "xmlnsx" is not one.
bool isNamespaceDeclaration(const pugi::xml_attribute& a)
{
    const std::string_view name = a.name();
    return name == "xmlns" || name.starts_with("xmlns:");
}

// Copies an element under `parent`, carrying the namespace declarations in scope; the nearest
// one of each prefix wins.
pugi::xml_node copyWithNamespaces(pugi::xml_node parent, const pugi::xml_node& element)
{
    pugi::xml_node copy = parent.append_copy(element);
    // Ancestors are visited nearest first, and the walk stops at the document node. An attribute
    // is added only when the copy lacks that name, so the element's own declarations win, then the
    // nearest ancestor's.
    for (pugi::xml_node up = element.parent(); up && up.type() == pugi::node_element; up = up.parent()) {
        for (const pugi::xml_attribute& a : up.attributes()) {
            if (isNamespaceDeclaration(a) && !copy.attribute(a.name())) {
                copy.append_copy(a);
            }
        }
    }
    return copy;
}

// Iterative, so a deeply nested answer cannot exhaust the stack.
void collectText(const pugi::xml_node& top, std::string& out)
{
    // Starts at the first child, so top's own value is never added; for an element with no
    // children the loop does not run and out is left unchanged.
    pugi::xml_node n = top.first_child();
    while (n && n != top) {
        // CDATA counts as text here, while comments and processing instructions are skipped.
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            out += n.value();
        }
        // Only elements are descended into, since the document node is top itself.
        if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbs until an ancestor has a next sibling or top is reached; stopping at top keeps the
        // walk inside the subtree.
        while (n != top && !n.next_sibling()) {
            n = n.parent();
        }
        if (n != top) {
            n = n.next_sibling();
        }
    }
}

// A well-formed document has exactly one root element and no text outside it.
bool hasOneRootElement(const pugi::xml_document& doc)
{
    // For example "<a/><b/>" counts 2 and fails, while a comment or declaration beside the single
    // root is allowed.
    int elements = 0;
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            ++elements;
        } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            return false;
        }
    }
    return elements == 1;
}

} // namespace

// Converts an XmlNode's opaque pointer back into pugi handles, and wraps pugi nodes as XmlNodes
// that share the same document pointer.
struct XmlNode::Impl
{
    static pugi::xml_node node(const XmlNode& n)
    {
        // Asking for the other kind gives an empty handle, on which pugi returns empty names and
        // values and no children instead of misreading the struct.
        if (n.isNull() || n.m_isAttribute) {
            return {};
        }
        // const_cast is needed because pugi's handle constructor takes a non-const struct pointer.
        return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(n.m_node)));
    }

    static pugi::xml_attribute attribute(const XmlNode& n)
    {
        if (n.isNull() || !n.m_isAttribute) {
            return {};
        }
        return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(const_cast<void*>(n.m_node)));
    }

    static XmlNode wrap(const XmlNode& from, const pugi::xml_node& node)
    {
        if (!node) {
            return {};
        }
        // The new node shares from's document pointer, so it keeps that document alive; an empty
        // pugi handle becomes a null XmlNode.
        return XmlNode(from.m_doc, node.internal_object(), false);
    }
};

XmlNode::XmlNode(std::shared_ptr<const pugi::xml_document> doc, const void* node, bool isAttribute)
    : m_doc(std::move(doc)), m_node(node), m_isAttribute(isAttribute)
{}

QString XmlNode::nodeName() const
{
    return QString::fromUtf8(nameUtf8());
}

QByteArrayView XmlNode::nameUtf8() const
{
    if (m_isAttribute) {
        return QByteArrayView(Impl::attribute(*this).name());
    }
    const pugi::xml_node n = Impl::node(*this);
    switch (n.type()) {
    case pugi::node_document:
        // These literals live for the whole program; names taken from pugi live as long as the
        // document does.
        return "#document";
    case pugi::node_pcdata:
        return "#text";
    case pugi::node_cdata:
        return "#cdata-section";
    case pugi::node_comment:
        return "#comment";
    case pugi::node_declaration:
        return "xml";
    case pugi::node_null:
        return {};
    default:
        return QByteArrayView(n.name());
    }
}

QString XmlNode::nodeValue() const
{
    if (m_isAttribute) {
        return fromUtf8(Impl::attribute(*this).value());
    }
    const pugi::xml_node n = Impl::node(*this);
    switch (n.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return fromUtf8(n.value());
    // pugi holds the declaration's version, encoding and standalone as attributes, so they are
    // joined back as pairs, for example version="1.0" encoding="UTF-8".
    case pugi::node_declaration: {
        QStringList parts;
        for (const pugi::xml_attribute& a : n.attributes()) {
            parts << QStringLiteral("%1=\"%2\"").arg(fromUtf8(a.name()), fromUtf8(a.value()));
        }
        return parts.join(QLatin1Char(' '));
    }
    default:
        return {};
    }
}

QString XmlNode::text() const
{
    if (m_isAttribute) {
        return nodeValue();
    }
    const pugi::xml_node n = Impl::node(*this);
    switch (n.type()) {
    // Elements and the document join all their descendant text; other kinds give their own value,
    // and a null node gives an empty string.
    case pugi::node_element:
    case pugi::node_document: {
        std::string out;
        collectText(n, out);
        return QString::fromStdString(out);
    }
    case pugi::node_null:
        return {};
    default:
        return nodeValue();
    }
}

QString XmlNode::xml() const
{
    if (m_isAttribute) {
        const pugi::xml_attribute a = Impl::attribute(*this);
        pugi::xml_document scratch;
        // An attribute cannot be printed alone, so it is put on a throwaway element "a" and then
        // trimmed: "<a " takes 3 characters and "/>" takes 2, so mid(3, size - 5) leaves
        // name="value".
        scratch.append_child("a").append_copy(a);
        const QString element = printNode(scratch.first_child());
        // "<a name="value"/>" -> "name="value""
        return element.mid(3, element.size() - 5);
    }
    const pugi::xml_node n = Impl::node(*this);
    if (n.type() != pugi::node_element) {
        // Text, comments, instructions, the declaration and the document print as they are;
        // namespace carrying applies only to elements.
        return n ? printNode(n) : QString();
    }
    pugi::xml_document scratch;
    // Copying into a scratch document lets the element gain its ancestors' namespace declarations
    // without touching the shared tree.
    return printNode(copyWithNamespaces(scratch, n));
}

// On a null node or an attribute, Impl::node is empty, so these methods give a null node, no
// children or zero.
XmlNode XmlNode::firstChild() const
{
    return Impl::wrap(*this, Impl::node(*this).first_child());
}

XmlNode XmlNode::nextSibling() const
{
    return Impl::wrap(*this, Impl::node(*this).next_sibling());
}

std::vector<XmlNode> XmlNode::childNodes() const
{
    std::vector<XmlNode> out;
    for (const pugi::xml_node& child : Impl::node(*this).children()) {
        out.push_back(Impl::wrap(*this, child));
    }
    return out;
}

// Follows sibling links instead of building the vector that childNodes returns.
qsizetype XmlNode::childCount() const
{
    qsizetype count = 0;
    for (pugi::xml_node child = Impl::node(*this).first_child(); child; child = child.next_sibling()) {
        ++count;
    }
    return count;
}

std::vector<XmlNode> XmlNode::attributes() const
{
    std::vector<XmlNode> out;
    const pugi::xml_node n = Impl::node(*this);
    if (n.type() != pugi::node_element) {
        return out;
    }
    for (const pugi::xml_attribute& a : n.attributes()) {
        // Attribute nodes reuse the document pointer with isAttribute set, so Impl resolves them
        // as attributes.
        out.push_back(XmlNode(m_doc, a.internal_object(), true));
    }
    return out;
}

void XmlNode::attributeTexts(std::vector<XmlAttributeText>& out) const
{
    // Cleared even for non-elements, so a reused vector never keeps the previous element's
    // attributes.
    out.clear();
    const pugi::xml_node n = Impl::node(*this);
    if (n.type() != pugi::node_element) {
        return;
    }
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        // Both pointers point into the document's own storage, so nothing is copied and they stay
        // valid while the document lives.
        out.push_back({a.name(), a.value()});
    }
}

// Starts with an empty document so that m_doc is never null; node() still returns null until a
// load or fromElement sets m_loaded.
XmlDocument::XmlDocument() : m_doc(std::make_shared<pugi::xml_document>()) {}

bool XmlDocument::loadXML(const QString& text)
{
    // Converts the text to UTF-8, matching the encoding passed to load_buffer.
    return loadXML(text.toUtf8());
}

bool XmlDocument::loadXML(const QByteArray& utf8)
{
    // A fresh document each time: nodes handed out earlier keep the old one alive.
    auto doc = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result =
        doc->load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), kParseFlags, pugi::encoding_utf8);
    // pugi's result alone is not enough: hasOneRootElement also rejects several roots or text at
    // the top level.
    m_loaded = result && hasOneRootElement(*doc);
    // On failure a new empty document replaces the old one, so node() returns null while nodes
    // handed out earlier still hold the previous tree.
    m_doc = m_loaded ? std::move(doc) : std::make_shared<pugi::xml_document>();
    // Any source text belonged to the previous content, so it is cleared.
    m_source.clear();
    return m_loaded;
}

XmlDocument XmlDocument::fromElement(const XmlNode& element, const QString& wrapper)
{
    XmlDocument out;
    // For a null node or an attribute, Impl::node gives a handle of type node_null, so the result
    // is an empty document that is not loaded.
    const pugi::xml_node n = XmlNode::Impl::node(element);
    if (n.type() != pugi::node_element) {
        return out;
    }
    pugi::xml_node parent = *out.m_doc;
    if (!wrapper.isEmpty()) {
        // With a wrapper name such as "root", the copy lands as the only child of a new root
        // element, as in <root><copy/></root>.
        parent = parent.append_child(wrapper.toUtf8().constData());
    }
    copyWithNamespaces(parent, n);
    // Set directly because nothing is parsed here; the copy gives one root element.
    out.m_loaded = true;
    return out;
}

XmlNode XmlDocument::node() const
{
    if (!m_loaded) {
        return {};
    }
    return XmlNode(m_doc, m_doc->internal_object(), false);
}
