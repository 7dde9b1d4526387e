/*
 * Drives LoadServerParameters against a local HTTP server that serves one XML page per case, and
 * checks which of the four global endpoint strings it overwrites. Before each case the globals are
 * reset to known old values, so a case that should set nothing shows up as the unchanged before
 * set. The page needs an XML declaration, a Parameters root and Parameter children with an Id
 * attribute. Matching ignores case, a later duplicate wins, and the text of nested elements is
 * joined.
 */
#include "ServerParameters.h"
#include "TestHttpServer.h"
#include "mMain.h"

#include <gtest/gtest.h>

namespace {

struct Values
{
    QString ws, path, resources, wb;
    // Defaulted equality lets EXPECT_EQ compare all four strings at once; the stream operator
    // below prints them when a case fails.
    bool operator==(const Values&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Values& v)
{
    return os << "{" << v.ws.toStdString() << ", " << v.path.toStdString() << ", " << v.resources.toStdString() << ", "
              << v.wb.toStdString() << "}";
}

// Snapshot of the four globals, taken after a load.
Values current()
{
    return {DK_WS, DK_PATH, DK_RESOURCES, DK_WB};
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

TEST(LoadServerParameters, ReadsTheParameterPage)
{
    const Values before{"old-ws", "old-path", "old-res", "old-wb"};
    const QByteArray four = "<Parameters>\n"
                            "  <Parameter Id=\"DK_WS\">http://ws.example</Parameter>\n"
                            "  <Parameter Id=\"DK_PATH\">http://%domain%/svc</Parameter>\n"
                            "  <Parameter Id=\"DK_RESOURCES\">http://res.example/files</Parameter>\n"
                            "  <Parameter Id=\"DK_WB\">http://www.example</Parameter>\n"
                            "</Parameters>";
    struct Case
    {
        const char* what;
        QByteArray page;
        Values expected;
    };
    // The cases from "no declaration" on expect the before values. Without the declaration, the
    // root itself is the first node passed over, so no Parameters element is read.
    const Case cases[] = {
        {"all four",
         kDeclaration + four,
         {"http://ws.example", "http://%domain%/svc", "http://res.example/files", "http://www.example"}},
        {"names and ids in any case",
         QByteArray(kDeclaration) + "<parameters><PARAMETER ID=\"dk_path\">p</PARAMETER></parameters>",
         {"old-ws", "p", "old-res", "old-wb"}},
        {"the later of two wins",
         QByteArray(kDeclaration) +
             "<Parameters><Parameter Id=\"DK_WB\">first</Parameter><Parameter Id=\"DK_WB\">second</Parameter>"
             "</Parameters>",
         {"old-ws", "old-path", "old-res", "second"}},
        {"other nodes, attributes and ids are ignored",
         QByteArray(kDeclaration) +
             "<!-- note --><Parameters><Other Id=\"DK_WS\">x</Other><!-- c -->"
             "<Parameter Name=\"DK_WS\" Id=\"DK_WS\">ws</Parameter><Parameter Id=\"DK_OTHER\">y</Parameter>"
             "<Parameter>no id</Parameter><Parameter Id=\"DK_WB\">a<b>b</b>c</Parameter></Parameters>",
         {"ws", "old-path", "old-res", "abc"}},
        {"no declaration: the first node is passed over", four, before},
        {"another root element",
         QByteArray(kDeclaration) + "<Settings><Parameter Id=\"DK_PATH\">p</Parameter></Settings>", before},
        {"not well-formed", QByteArray(kDeclaration) + "<Parameters><Parameter Id=\"DK_PATH\">p</Parameters>", before},
        {"empty page", "", before},
    };

    TestHttpServer server;
    // One settings object serves every case; the file at the same server path is replaced on each
    // pass.
    InternetSettings settings;
    for (const Case& c : cases) {
        server.serveFile("/desktop.asp", c.page, {}, "text/xml");
        DK_WS = before.ws;
        DK_PATH = before.path;
        DK_RESOURCES = before.resources;
        DK_WB = before.wb;
        LoadServerParameters(server.url("/desktop.asp"), settings);
        EXPECT_EQ(current(), c.expected) << c.what;
    }

    // Starting from an empty value shows that the body of a page the server lacks is not read as
    // parameters.
    DK_PATH = "";
    LoadServerParameters(server.url("/nothing-here.asp"), settings);
    EXPECT_EQ(DK_PATH, QString()) << "a 404 page sets nothing";
}

} // namespace
