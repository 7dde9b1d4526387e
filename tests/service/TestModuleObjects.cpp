/*
 * Tests ParseObjectsByModule, ClearObjectRecord and the global gModules cache with its
 * AddModuleEntry and FindModuleEntry helpers. ParseObjectsByModule turns each row element of a
 * SOAP result's container into a ModuleObject. It matches element names in any case, resets each
 * row before filling it, and returns an empty list as soon as any value fails to convert.
 */
#include "ModuleObjects.h"

#include "SoapFixtures.h"
#include "mMain.h"

#include <gtest/gtest.h>

using SoapFixtures::resultDocument;

namespace {

// Wraps the container in a result document through the SOAP fixture and parses it. The result
// element name can be varied to test name matching.
QList<ModuleObject> parse(const QString& container, const QString& resultName = "GetObjectsByModuleResult")
{
    const XmlDocument doc = resultDocument(resultName, container);
    return ParseObjectsByModule(&doc);
}

TEST(ModuleObjects, ReadsEveryFieldWithNamesInAnyCase)
{
    const auto objects = parse("<NewDataSet><Table>"
                               "<OBJECT>7</OBJECT><component>1</component><Action>205</Action><Module>100</Module>"
                               "<Caption> Open </Caption><Image> skin.bmp</Image><Coordenates>1,2;3,4 </Coordenates>"
                               "<X>10</X><y>20</y><Width>30</Width><HEIGHT>40</HEIGHT><Target>2</Target>"
                               "<Parent>-1</Parent><Tip>  Close  </Tip><Url> 104 </Url><Unknown>9</Unknown>"
                               "</Table></NewDataSet>",
                               "getobjectsbymoduleresult");
    ASSERT_EQ(objects.size(), 1);
    const ModuleObject& o = objects[0];
    EXPECT_EQ(o.Object, 7);
    EXPECT_EQ(o.Component, 1);
    EXPECT_EQ(o.Action, 205);
    EXPECT_EQ(o.Module, 100);
    // Text fields keep their spaces, except Tip, which is trimmed. The unknown element is ignored,
    // and ControlIndex, which is not read from the XML, stays 0.
    EXPECT_EQ(o.Caption, " Open ");
    EXPECT_EQ(o.Image, " skin.bmp");
    EXPECT_EQ(o.Coordenates, "1,2;3,4 ");
    EXPECT_EQ(o.X, 10);
    EXPECT_EQ(o.Y, 20);
    EXPECT_EQ(o.Width, 30);
    EXPECT_EQ(o.Height, 40);
    EXPECT_EQ(o.Target, 2);
    EXPECT_EQ(o.Parent, -1);
    EXPECT_EQ(o.Tip, "Close");
    EXPECT_EQ(o.URL, " 104 ");
    EXPECT_EQ(o.ControlIndex, 0);
}

TEST(ModuleObjects, EveryRowStartsCleared)
{
    // A row with no known field still yields an object, and values from one row never carry into
    // the next.
    const auto objects = parse("<T>"
                               "<r><Object>1</Object><URL>http://a</URL><Tip>t</Tip><X>5</X></r>"
                               "<r><Object>2</Object></r>"
                               "<r><Nothing/></r>"
                               "</T>");
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0].URL, "http://a");
    EXPECT_EQ(objects[1].Object, 2);
    EXPECT_EQ(objects[1].URL, QString());
    EXPECT_EQ(objects[1].Tip, QString());
    EXPECT_EQ(objects[1].X, 0);
    EXPECT_EQ(objects[2].Object, 0);
}

TEST(ModuleObjects, NumbersRoundHalvesToEvenAndLaterElementsWin)
{
    const auto objects = parse("<T><r><X>12.5</X><Y>13.5</Y><URL>a</URL><url>b</url><Width> 7 </Width></r></T>");
    ASSERT_EQ(objects.size(), 1);
    // 12.5 gives 12 and 13.5 gives 14, so halves round to the even neighbour. A repeated element's
    // last value wins, and numbers are trimmed before conversion.
    EXPECT_EQ(objects[0].X, 12);
    EXPECT_EQ(objects[0].Y, 14);
    EXPECT_EQ(objects[0].URL, "b");
    EXPECT_EQ(objects[0].Width, 7);
}

TEST(ModuleObjects, AValueThatDoesNotConvertEmptiesTheWholeResult)
{
    // Empty, non-numeric, beyond-int32 and comma-decimal values each discard the valid first row
    // too.
    const char* const rows[] = {
        "<r><Width></Width></r>",
        "<r><X>abc</X></r>",
        "<r><Object>3000000000</Object></r>",
        "<r><Parent>1,5</Parent></r>",
    };
    for (const char* row : rows) {
        const QString container = QStringLiteral("<T><r><Object>1</Object></r>%1</T>").arg(QLatin1String(row));
        EXPECT_TRUE(parse(container).isEmpty()) << row;
    }
}

TEST(ModuleObjects, ClearObjectRecordKeepsTheControlIndex)
{
    ModuleObject o;
    o.Object = 4;
    o.Caption = "c";
    o.URL = "u";
    o.Parent = 2;
    o.ControlIndex = 3;
    ClearObjectRecord(o);
    EXPECT_EQ(o.Object, 0);
    EXPECT_EQ(o.Caption, QString());
    EXPECT_EQ(o.URL, QString());
    EXPECT_EQ(o.Parent, 0);
    EXPECT_EQ(o.ControlIndex, 3);
}

TEST(ModuleObjects, CacheIndexesStayValidAndLookupTakesTheLastEntry)
{
    gModules.clear();
    // AddModuleEntry returns an index. The hundred later additions check that indexes taken
    // earlier still reach the same entry, and FindModuleEntry returns the last entry with the ID,
    // or -1 if there is none.
    const qsizetype ticker = AddModuleEntry(100);
    const qsizetype first = AddModuleEntry(104);
    gModules[ticker].Objects = parse("<T><r><Object>1</Object></r></T>");
    const qsizetype second = AddModuleEntry(104);
    for (int i = 0; i < 100; ++i) {
        AddModuleEntry(200 + i);
    }
    EXPECT_EQ(FindModuleEntry(104), second);
    EXPECT_NE(first, second);
    EXPECT_EQ(FindModuleEntry(108), -1);
    EXPECT_EQ(gModules[ticker].ModuleID, 100);
    ASSERT_EQ(gModules[ticker].Objects.size(), 1);
    EXPECT_EQ(gModules[ticker].Objects[0].Object, 1);
    gModules.clear();
}

} // namespace
