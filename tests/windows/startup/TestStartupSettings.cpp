/*
 * Checks the start-up steps that fill the program's globals from desktop.ini, the registry file
 * and the server list. These are the number conversions, the machine ID, the sports criteria, the
 * server search with its domain markers, the proxy settings and the pop-up library registration.
 * The fixture gives each test a fresh temporary folder and a Cini bound to its desktop.ini. It
 * also clears the server and machine globals first, since the functions under test write them and
 * a test would otherwise see a value left by the one before. Servers are local test HTTP servers
 * or a closed port.
 */
#include "Cini.h"
#include "ClassRegistry.h"
#include "ClosedPort.h"
#include "RegistryHandler.h"
#include "StartupSettings.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "mMain.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace StartupSettings;

namespace {

class StartupSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini.setFileName(dir.filePath("desktop.ini"));
        DK_PATH.clear();
        DK_WS.clear();
        DK_WB.clear();
        DK_RESOURCES.clear();
        gServerURL.clear();
        gMachineID.clear();
    }

    void writeIni(const QByteArray& text) { TestSupport::writeFile(ini.FileName(), text); }

    QTemporaryDir dir;
    Cini ini;
};

// Builds the XML body a server gives for desktop.asp, one Parameter element per pair in order;
// {{"DK_WB", "x"}} gives <Parameters><Parameter Id="DK_WB">x</Parameter></Parameters> after the
// declaration.
QByteArray parameterPage(const QList<std::pair<const char*, const char*>>& values)
{
    QByteArray page = "<?xml version=\"1.0\"?><Parameters>";
    for (const auto& [id, value] : values) {
        page += QByteArray("<Parameter Id=\"") + id + "\">" + value + "</Parameter>";
    }
    return page + "</Parameters>";
}

TEST(StartupConversions, ServerDomainOf)
{
    // The domain is what follows "://" up to the next slash, port included; without "://", or with
    // nothing after it, it is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"http://odds.example.com/path/more", "odds.example.com"},
        {"https://127.0.0.1:8080", "127.0.0.1:8080"},
        {"odds.example.com/path", ""},
        {"http://", ""},
    };
    for (const auto& [url, domain] : cases) {
        EXPECT_EQ(ServerDomainOf(url), domain) << url;
    }
}

TEST(StartupConversions, SettingNumbers)
{
    struct Case
    {
        const char* text;
        int16_t timeOut;
        bool sound;
    };
    // TimeOutFrom rounds halves to the even neighbour (2.5 to 2, 1.5 and 7.5 to 2 and 8), drops
    // spaces inside the digits, ignores text after the number, reads an exponent (1e1 is 10),
    // gives 0 for no number and caps at 32767. SoundFrom is on only when the number comes to 1, so
    // 1.2 and +1 are on but 1.5, which rounds to 2, is off.
    const Case cases[] = {
        {"abc", 0, false},  {"7.5", 8, false},       {"2.5", 2, false},   {"3", 3, false},
        {"1.2", 1, true},   {"1", 1, true},          {" 1 0", 10, false}, {"12abc", 12, false},
        {"-0.4", 0, false}, {"99999", 32767, false}, {"1e1", 10, false},  {"0.5", 0, false},
        {"1.5", 2, false},  {"", 0, false},          {"+1", 1, true},     {"1e", 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeOutFrom(c.text), c.timeOut) << c.text;
        EXPECT_EQ(SoundFrom(c.text), c.sound) << c.text;
    }
}

TEST(StartupConversions, MachineIdHasSixGroupsBelowFF)
{
    // Each draw d gives floor(d × 255) in hex: 0.9999999 × 255 = 254.99 gives FE, 0.5 gives 127.5
    // and so 7F, 0.062 gives 15.8 and so 0F. As a draw is below 1, a group never reaches FF, which
    // the loop below checks on random draws.
    const double draws[] = {0.0, 0.9999999, 0.5, 1.0 / 255, 0.062, 0.3};
    int next = 0;
    const QString id = MakeMachineID([&] { return draws[next++ % 6]; });
    EXPECT_EQ(id, "00-FE-7F-01-0F-4C");

    const QRegularExpression form("^([0-9A-F]{2}-){5}[0-9A-F]{2}$");
    for (int i = 0; i < 50; ++i) {
        const QString random = MakeMachineID([] { return QRandomGenerator::global()->generateDouble(); });
        EXPECT_TRUE(form.match(random).hasMatch()) << random.toStdString();
        EXPECT_FALSE(random.contains("FF"));
    }
}

TEST_F(StartupSettingsTest, UserSettingsAndMachineId)
{
    struct Case
    {
        const char* what;
        QByteArray ini;
        int16_t timeOut;
        bool sound;
        QString id; // empty: a new ID is made and written
        QString promo;
    };
    // The second case's ID is not kept: a new one replaces it, while an ID such as abc stays.
    // Section and key names match in any case, Sound=3 is off, and a TimeOut with no number gives
    // 0. Every draw is 0.5, so a new ID is 7F six times.
    const Case cases[] = {
        {"defaults", "", 5, true, {}, {}},
        {"shared id in lower case", "[Personal]\nID=0c-0e-5f-d4-e7-3f\nCD=PROMO\n", 5, true, {}, "PROMO"},
        {"odd id kept", "[personal]\nid=abc\n[GENERAL]\nSound=3\n[Preferences]\nTimeOut=7.5\n", 8, false, "abc", {}},
        {"sound 1.2 is on", "[General]\nSound=1.2\n[Preferences]\nTimeOut=x\n", 0, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(c.ini);
        ReadUserSettings(ini);
        EnsureMachineID(ini, [] { return 0.5; });
        EXPECT_EQ(gTimeOut, c.timeOut);
        EXPECT_EQ(gSoundOn, c.sound);
        EXPECT_EQ(gPromoCode, c.promo);
        if (c.id.isEmpty()) {
            EXPECT_EQ(gMachineID, "7F-7F-7F-7F-7F-7F");
            // A new ID must also be written to the file under [Personal], not only held in
            // gMachineID.
            ini.setApplicationKey("Personal");
            EXPECT_EQ(ini.GetValue("ID", ""), "7F-7F-7F-7F-7F-7F");
        } else {
            EXPECT_EQ(gMachineID, c.id);
        }
    }
}

TEST_F(StartupSettingsTest, SportsCriteria)
{
    // With no [Sports] section every sport and league is on: five football terms, and ten other
    // terms joined by nine " Or ".
    const QStringList football = {
        "(%Sport% = 'Football' And %League% = 'NFL')", "(%Sport% = 'Football' And %League% = 'NCAA')",
        "(%Sport% = 'Football' And %League% = 'Arena')", "(%Sport% = 'Football' And %League% = 'Canadian')",
        "(%Sport% = 'Football' And %League% = 'NFL Europe')"};
    writeIni("");
    ReadSportsCriteria(ini);
    EXPECT_EQ(gFootballCriteria, football.join(" Or "));
    EXPECT_EQ(gOtherCriteria.count(" Or "), 9);
    EXPECT_TRUE(gOtherCriteria.startsWith("(%Sport% = 'Basketball' And %League% = 'NBA') Or "));
    EXPECT_TRUE(gOtherCriteria.endsWith(" Or (%Sport% = 'Soccer') Or (%Sport% = 'Other Sports')"));

    // Football=0 empties the football criteria even with NFL=1. Of basketball's leagues only WNBCA
    // is on, and it appears as the league 'WNCAA'.
    writeIni("[Sports]\nFootball=0\nNFL=1\nBasketball=1\nNBA=0\nNBCA=0\nWNBA=0\nWNBCA=1\nBaseball=0\n"
             "Hockey=0\nSoccer=0\nOther=1\n");
    ReadSportsCriteria(ini);
    EXPECT_EQ(gFootballCriteria, "");
    EXPECT_EQ(gOtherCriteria, "(%Sport% = 'Basketball' And %League% = 'WNCAA') Or (%Sport% = 'Other Sports')");

    // The leagues of a sport that is off are not read.
    QStringList read;
    // BuildSportsCriteria takes the reader as a callback, so the keys it asks for can be recorded.
    BuildSportsCriteria([&](const QString& key) {
        read << key;
        return key == "Hockey" || key == "Basketball" || key == "Baseball" ? QString("0") : QString("1");
    });
    EXPECT_FALSE(read.contains("NHL"));
    EXPECT_FALSE(read.contains("NBA"));
    EXPECT_TRUE(read.contains("CFL"));
}

TEST_F(StartupSettingsTest, ServerLookup)
{
    TestHttpServer first;
    TestHttpServer second;
    ClosedPort dead;
    // The dead port fails, the first server's page carries only DK_WB, and the third key's server
    // carries DK_PATH and DK_RESOURCES. gServerURL ends at the third key's URL with its path,
    // while DK_WB keeps the value from the first page.
    first.serveFile("/desktop.asp", parameterPage({{"DK_WB", "http://first-wb"}}), {}, "text/xml");
    second.serveFile("/some/path/desktop.asp",
                     parameterPage({{"DK_PATH", "http://%Domain%/svc"}, {"DK_RESOURCES", "http://%DOMAIN%/res"}}), {},
                     "text/xml");
    const QString deadUrl = QString("http://127.0.0.1:%1").arg(dead.port());

    writeIni(QString("[DESKTOP]\n1URL=%1\n2URL=%2\n3URL=%3/some/path\n4URL=%1\n")
                 .arg(deadUrl, first.url(), second.url())
                 .toUtf8());
    ASSERT_TRUE(FindServer(ini));
    EXPECT_EQ(gServerURL, second.url() + "/some/path");
    EXPECT_EQ(DK_WB, "http://first-wb");
    EXPECT_EQ(second.count("GET", "/some/path/desktop.asp"), 1);

    // The marker matches in any case (%Domain%, %DOMAIN%) and is replaced by host and port.
    gServerDomain = ServerDomainOf(gServerURL);
    ReplaceDomainMarkers(gServerDomain);
    EXPECT_EQ(DK_PATH, "http://127.0.0.1:" + QString::number(second.port()) + "/svc");
    EXPECT_EQ(DK_RESOURCES, "http://127.0.0.1:" + QString::number(second.port()) + "/res");

    // Without "://" every marker goes.
    DK_PATH = "http://%domain%/svc";
    ReplaceDomainMarkers(ServerDomainOf("127.0.0.1"));
    EXPECT_EQ(DK_PATH, "http:///svc");
}

TEST_F(StartupSettingsTest, ServerListEndsAtTheFirstEmptyKey)
{
    TestHttpServer server;
    server.serveFile("/desktop.asp", parameterPage({{"DK_PATH", "http://svc"}}), {}, "text/xml");
    // The first two cases have no 1URL, so nothing is asked even though 2URL names a live server.
    // In the third the page is asked for under /nothing-here, so the plain /desktop.asp is never
    // requested.
    const QByteArray cases[] = {
        "",
        "[DESKTOP]\n2URL=" + server.url().toUtf8() + "\n",
        "[DESKTOP]\n1URL=" + server.url().toUtf8() + "/nothing-here\n",
    };
    for (const QByteArray& text : cases) {
        writeIni(text);
        DK_PATH.clear();
        EXPECT_FALSE(FindServer(ini)) << text.constData();
        EXPECT_TRUE(gServerURL.isEmpty());
    }
    EXPECT_EQ(server.count("GET", "/desktop.asp"), 0);
}

TEST_F(StartupSettingsTest, InternetSettingsFromTheRegistry)
{
    RegistryHandler registry(dir.filePath("registry"));
    const QString key = kInternetSettingsKey;
    // Cleared so the checks below see only what this registry gives; an empty registry leaves the
    // proxy off and the agent empty.
    gProxyServer.clear();
    ReadInternetSettings(registry);
    EXPECT_FALSE(gProxyEnable);
    EXPECT_EQ(gUserAgent, "");

    registry.WriteRegValue(HKEY_CURRENT_USER, key, "ProxyServer", QString("proxy:3128"));
    registry.WriteRegValue(HKEY_CURRENT_USER, key, "User Agent", QString("Agent/1.0"));
    // With ProxyEnable 0 the written proxy server is not taken, and gProxyServer stays empty.
    registry.WriteRegValue(HKEY_CURRENT_USER, key, "ProxyEnable", int32_t(0));
    ReadInternetSettings(registry);
    EXPECT_FALSE(gProxyEnable);
    EXPECT_EQ(gProxyServer, "");
    EXPECT_EQ(gUserAgent, "Agent/1.0");

    // A nonzero ProxyEnable, here 2, turns the proxy on, and the server written earlier is then
    // read.
    registry.WriteRegValue(HKEY_CURRENT_USER, key, "ProxyEnable", int32_t(2));
    ReadInternetSettings(registry);
    EXPECT_TRUE(gProxyEnable);
    EXPECT_EQ(gProxyServer, "proxy:3128");
}

TEST_F(StartupSettingsTest, PopupLibraryIsRegisteredFromTheProgramFolderWhenMissing)
{
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Pointed into the temporary folder so the registrations made here land there; the old value
    // is put back at the end.
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    const QString first = dir.filePath("first");
    const QString second = dir.filePath("second");
    for (const QString& folder : {first, second}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QStringLiteral(POPUP_LIBRARY), folder + "/libPopup.so"));
    }
    const auto registered = [] {
        const auto entry = ClassRegistry().findByProgId("Popup.DisplayMsg");
        return entry ? entry->libraryPath : QString();
    };

    EXPECT_TRUE(RegisterPopupLibrary(first));
    EXPECT_EQ(registered(), first + "/libPopup.so");
    EXPECT_TRUE(RegisterPopupLibrary(second)); // a registered library that exists stays
    EXPECT_EQ(registered(), first + "/libPopup.so");
    ASSERT_TRUE(QFile::remove(first + "/libPopup.so"));
    EXPECT_TRUE(RegisterPopupLibrary(second)); // one that is gone is replaced
    EXPECT_EQ(registered(), second + "/libPopup.so");
    ASSERT_TRUE(QFile::remove(second + "/libPopup.so"));
    // A folder without the library, here one that does not exist, gives false once the registered
    // copy is also gone.
    EXPECT_FALSE(RegisterPopupLibrary(dir.filePath("empty")));
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

} // namespace
