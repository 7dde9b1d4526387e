/*
 * Checks XmlDocument and XmlNode, which load XML text and walk it as a tree of nodes. Each node
 * gives its name and value by kind, its attributes, the text of everything below it, and its
 * markup. A document loads only when it is well-formed with a single root, and a failed load
 * empties it. Nodes stay usable after their document loads again or is destroyed, and null nodes
 * answer with empty results. Markup carries the namespaces in scope and loads again to the same
 * content, and very deep nesting loads without recursion.
 */
#include "XmlDocument.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Collects the nodeName of each node in order, for comparing lists of children or attributes.
QStringList names(const std::vector<XmlNode>& nodes)
{
    QStringList out;
    for (const XmlNode& n : nodes) {
        out << n.nodeName();
    }
    return out;
}

TEST(XmlDocument, LoadsOnlyWellFormedDocumentsWithOneRoot)
{
    struct Case
    {
        const char* text;
        bool loads;
    };
    const Case cases[] = {
        {"<a/>", true},      {"<?xml version=\"1.0\"?><a><b/></a>", true},
        {"", false},         {"   ", false},
        {"<a>", false},      {"<a></b>", false},
        {"<a/><b/>", false}, {"<Error>no answer</Error>", true},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        EXPECT_EQ(doc.loadXML(QString::fromUtf8(c.text)), c.loads) << c.text;
        // The document node is null exactly when the load failed.
        EXPECT_EQ(doc.node().isNull(), !c.loads) << c.text;
    }
}

TEST(XmlDocument, FailedLoadEmptiesAnEarlierDocument)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<a/>")));
    EXPECT_FALSE(doc.loadXML(QStringLiteral("<a>")));
    EXPECT_TRUE(doc.firstChild().isNull());
}

TEST(XmlDocument, DeclarationIsTheFirstNodeAndWhitespaceTextIsDropped)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <first/>\n  "
                                           "<second>x</second>\n</root>\n")));
    const XmlNode decl = doc.firstChild();
    EXPECT_EQ(decl.nodeName(), "xml");
    // The declaration's value is the text after its name, without "<?xml" and "?>".
    EXPECT_EQ(decl.nodeValue(), "version=\"1.0\" encoding=\"utf-8\"");
    const XmlNode root = decl.nextSibling();
    EXPECT_EQ(root.nodeName(), "root");
    // The newline after the root is not a sibling, because text made only of whitespace is
    // dropped.
    EXPECT_TRUE(root.nextSibling().isNull());
    EXPECT_EQ(root.firstChild().nodeName(), "first");
    EXPECT_EQ(names(root.childNodes()), QStringList({"first", "second"}));
    EXPECT_TRUE(root.firstChild().firstChild().isNull());
    EXPECT_EQ(doc.node().nodeName(), "#document");
}

TEST(XmlDocument, NodeNamesOfEachKind)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<s:Root xmlns:s=\"urn:s\"><!--c--><![CDATA[cd]]>t<?pi x?></s:Root>")));
    const XmlNode root = doc.firstChild();
    EXPECT_EQ(root.nodeName(), "s:Root");
    // Comment, CDATA and text nodes get fixed names starting with "#", while a processing
    // instruction is named by its target.
    EXPECT_EQ(names(root.childNodes()), QStringList({"#comment", "#cdata-section", "#text", "pi"}));
    EXPECT_EQ(root.childNodes()[2].nodeValue(), "t");
    EXPECT_EQ(root.nodeValue(), "");
}

TEST(XmlDocument, AttributesComeInDocumentOrderWithTheirValues)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<row Zeta=\"1\" alpha=\"a &amp; b\" Mid=\"&lt;x&gt;\"/>")));
    const std::vector<XmlNode> attrs = doc.firstChild().attributes();
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(names(attrs), QStringList({"Zeta", "alpha", "Mid"}));
    EXPECT_EQ(attrs[1].nodeValue(), "a & b");
    EXPECT_EQ(attrs[2].text(), "<x>");
    // Attributes are not linked as siblings and have no attributes of their own.
    EXPECT_TRUE(attrs[0].nextSibling().isNull());
    EXPECT_TRUE(attrs[0].attributes().empty());
}

TEST(XmlDocument, TextJoinsAllDescendantTextWithoutMarkup)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<a>one <b>two<!--not this--></b><![CDATA[ <three>]]>&amp;</a>")));
    // The comment is left out, the CDATA and the decoded entity are kept, and the text of nested
    // elements is joined with nothing between.
    EXPECT_EQ(doc.firstChild().text(), "one two <three>&");
    EXPECT_EQ(doc.node().text(), "one two <three>&");
}

TEST(XmlDocument, ElementMarkupCarriesTheNamespacesInScopeAndLoadsAgain)
{
    const QString text = QStringLiteral(
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:x=\"urn:outer\">"
        "<soap:Body><getBoardResponse xmlns=\"http://example.com/Common\" xmlns:x=\"urn:inner\">"
        "<getBoardResult><x:g a=\"1 &amp; 2\">&lt;b&gt;</x:g></getBoardResult></getBoardResponse></soap:Body>"
        "</soap:Envelope>");
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(text));
    const XmlNode body = doc.firstChild().firstChild();
    ASSERT_EQ(body.nodeName(), "soap:Body");

    // The markup of an inner element must declare the prefixes it takes from its ancestors, or it
    // could not load on its own.
    const QString markup = body.xml();
    EXPECT_TRUE(markup.startsWith("<soap:Body")) << markup.toStdString();
    EXPECT_TRUE(markup.contains("xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""));

    XmlDocument again;
    ASSERT_TRUE(again.loadXML(markup)) << markup.toStdString();
    const XmlNode result = again.firstChild().firstChild().firstChild();
    EXPECT_EQ(result.nodeName(), "getBoardResult");
    EXPECT_EQ(result.text(), "<b>");
    EXPECT_EQ(result.firstChild().attributes()[0].nodeValue(), "1 & 2");

    // The nearer declaration of a prefix wins over the outer one.
    const QString inner = doc.firstChild().firstChild().firstChild().firstChild().xml();
    EXPECT_TRUE(inner.contains("xmlns:x=\"urn:inner\"")) << inner.toStdString();
    EXPECT_FALSE(inner.contains("urn:outer")) << inner.toStdString();
    EXPECT_TRUE(inner.contains("xmlns=\"http://example.com/Common\""));
}

TEST(XmlDocument, MarkupLoadsAgainIntoTheSameTextAndValues)
{
    // A carriage return sent as a reference: the worker passes the markup on to its client.
    XmlDocument doc;
    // Carriage returns given as "&#13;" and raw ones inside CDATA and a comment test whether a
    // carriage return survives a reload.
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<r a=\"x&#13;y\">one&#13;two<![CDATA[c\rd]]><!--e\rf--></r>")));
    const XmlNode root = doc.firstChild();
    ASSERT_EQ(root.firstChild().nodeValue(), "one\rtwo");
    for (const QString& markup : {root.xml(), doc.xml()}) {
        XmlDocument again;
        ASSERT_TRUE(again.loadXML(markup)) << markup.toStdString();
        EXPECT_EQ(again.xml(), doc.xml());
        const XmlNode copy = again.firstChild();
        EXPECT_EQ(copy.firstChild().nodeValue(), "one\rtwo");
        EXPECT_EQ(copy.attributes()[0].nodeValue(), "x\ry");
        // XML line-end handling turns the raw carriage return in CDATA into a line feed, while the
        // referenced ones stay "\r". The comment adds nothing to the text.
        EXPECT_EQ(copy.text(), "one\rtwoc\nd");
    }
}

TEST(XmlDocument, NodesOutliveTheirDocumentAndLaterLoads)
{
    XmlNode kept;
    {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML(QStringLiteral("<a><b>kept</b></a>")));
        // The node is taken before the document loads something else and goes out of scope, so it
        // must not depend on the document still holding that tree.
        kept = doc.firstChild().firstChild();
        ASSERT_TRUE(doc.loadXML(QStringLiteral("<other/>")));
    }
    EXPECT_EQ(kept.text(), "kept");
}

TEST(XmlDocument, NullNodesAnswerEmpty)
{
    const XmlNode none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.nodeName(), "");
    EXPECT_EQ(none.text(), "");
    EXPECT_EQ(none.xml(), "");
    EXPECT_TRUE(none.firstChild().isNull());
    EXPECT_TRUE(none.childNodes().empty());
    EXPECT_TRUE(none.attributes().empty());
}

TEST(XmlDocument, DeeplyNestedDocumentsAreReadWithoutRecursion)
{
    const int depth = 1'000'000;
    QByteArray text;
    // Each level takes seven bytes, three for "<a>" and four for "</a>", plus a little room for
    // the text.
    text.reserve(depth * 7 + 4);
    for (int i = 0; i < depth; ++i) {
        text += "<a>";
    }
    text += "x";
    for (int i = 0; i < depth; ++i) {
        text += "</a>";
    }
    XmlDocument doc;
    // A million levels is deep enough that a loader recursing once per element could run out of
    // stack.
    ASSERT_TRUE(doc.loadXML(text));
    EXPECT_EQ(doc.firstChild().text(), "x");
}

TEST(XmlDocument, LoadsUtf8Text)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QString::fromUtf8("<a>Café ½</a>")));
    EXPECT_EQ(doc.firstChild().text(), QString::fromUtf8("Café ½"));
}

} // namespace
