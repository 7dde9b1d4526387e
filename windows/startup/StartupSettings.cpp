/*
 * Reads start-up settings into program globals: internet settings from the registry, the server,
 * user preferences, the machine ID and the sports criteria from desktop.ini. Each reader selects
 * its own ini section with setApplicationKey, so callers need not set one. FindServer fills the
 * DK_ strings that ReplaceDomainMarkers then edits, so the two must run in that order.
 */
#include "StartupSettings.h"

#include "Cini.h"
#include "ClassRegistry.h"
#include "Conversions.h"
#include "DisplayMsgInterface.h"
#include "HttpRequests.h"
#include "InprocServer.h"
#include "RegistryHandler.h"
#include "ServerParameters.h"
#include "mMain.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <limits>

namespace StartupSettings {

// An existing registry entry counts only when its library file is still there; otherwise
// libPopup.so in ProgramFolder is registered. The result is true only when registration returns
// Ok.
bool RegisterPopupLibrary(const QString& ProgramFolder)
{
    const auto entry = ClassRegistry().findByProgId(QString::fromLatin1(Popup::ProgId));
    if (entry && QFileInfo::exists(entry->libraryPath)) {
        return true;
    }
    return InprocServer::registerLibrary(ProgramFolder + QStringLiteral("/libPopup.so")) == Inproc::Ok;
}

void StartWorkerProgram()
{
    // Nothing depends on the start: worker objects are reached through the bus, which starts the
    // program again when it is not there.
    QProcess::startDetached(gAppPath + QStringLiteral("/fetchwell"), {}, gAppPath);
}

// The proxy server is copied only when the proxy is enabled; otherwise gProxyServer keeps whatever
// it held.
void ReadInternetSettings(const RegistryHandler& Registry)
{
    const InternetSettings settings = RegistryInternetSettings(Registry);
    gProxyEnable = settings.proxyEnable;
    gProxyFromEnvironment = settings.proxyFromEnvironment;
    gUserAgent = settings.userAgent;
    if (gProxyEnable) {
        gProxyServer = settings.proxyServer;
    }
}

bool FindServer(Cini& Ini, const InternetSettings& Settings)
{
    Ini.setApplicationKey(QStringLiteral("DESKTOP"));
    // Tries "1URL", "2URL" and so on with no upper bound. The first empty value ends the search
    // with false, leaving gServerURL empty. A server counts as found when loading its parameters
    // leaves DK_PATH non-empty.
    for (int n = 1;; ++n) {
        gServerURL = Ini.GetValue(QString::number(n) + QStringLiteral("URL"), QString());
        if (gServerURL.isEmpty()) {
            return false;
        }
        LoadServerParameters(gServerURL + QStringLiteral("/desktop.asp"), Settings);
        if (!DK_PATH.isEmpty()) {
            return true;
        }
    }
}

QString ServerDomainOf(const QString& Url)
{
    const qsizetype scheme = Url.indexOf(QStringLiteral("://"));
    if (scheme < 0) {
        return {};
    }
    const qsizetype start = scheme + 3;
    const qsizetype slash = Url.indexOf(u'/', start);
    return slash < 0 ? Url.mid(start) : Url.mid(start, slash - start);
}

void ReplaceDomainMarkers(const QString& Domain)
{
    // Markers are matched regardless of case in all four server strings.
    for (QString* value : {&DK_RESOURCES, &DK_PATH, &DK_WB, &DK_WS}) {
        value->replace(QStringLiteral("%domain%"), Domain, Qt::CaseInsensitive);
    }
}

int16_t TimeOutFrom(const QString& Text)
{
    // Values beyond 16 bits are held at the nearest end of the range; no number is 0.
    return Conversions::heldInSmall(Conversions::settingNumber(Text).value_or(0));
}

bool SoundFrom(const QString& Text)
{
    // Only the number 1 turns sound on; any other number or non-number turns it off.
    return Conversions::settingNumber(Text) == 1;
}

void ReadUserSettings(Cini& Ini)
{
    Ini.setApplicationKey(QStringLiteral("Preferences"));
    gTimeOut = TimeOutFrom(Ini.GetValue(QStringLiteral("TimeOut"), QStringLiteral("5")));
    Ini.setApplicationKey(QStringLiteral("General"));
    gSoundOn = SoundFrom(Ini.GetValue(QStringLiteral("Sound"), QStringLiteral("1")));
    Ini.setApplicationKey(QStringLiteral("Personal"));
    gMachineID = Ini.GetValue(QStringLiteral("ID"), QString());
    // An ID equal to the shared value, in any case, is cleared so that EnsureMachineID makes a new
    // one.
    if (gMachineID.compare(QLatin1String(kSharedMachineID), Qt::CaseInsensitive) == 0) {
        gMachineID.clear();
    }
    gPromoCode = Ini.GetValue(QStringLiteral("CD"), QString());
}

QString MakeMachineID(const std::function<double()>& Random)
{
    QString id;
    // Each pass adds two hex digits plus a dash after the first, so lengths run 2, 5, 8, 11, 14,
    // 17: six bytes such as "7F-00-…-FE".
    while (id.size() < 17) {
        // Random is expected in [0,1). Scaling by 255 and capping at 254 keeps each byte in
        // 0..254, so 0.5 gives 127, shown as "7F".
        const int b = std::min(254, static_cast<int>(Random() * 255));
        if (!id.isEmpty()) {
            id += u'-';
        }
        id += QStringLiteral("%1").arg(b, 2, 16, QChar(u'0')).toUpper();
    }
    return id;
}

// A new ID is made only when none was read, then stored under Personal/ID so later starts reuse
// it.
void EnsureMachineID(Cini& Ini, const std::function<double()>& Random)
{
    if (!gMachineID.isEmpty()) {
        return;
    }
    gMachineID = MakeMachineID(Random);
    Ini.setApplicationKey(QStringLiteral("Personal"));
    Ini.SetValue(QStringLiteral("ID"), gMachineID);
}

// Rows of one sport must be adjacent, because BuildSportsCriteria reads a sport's switch only when
// the sport key changes.
const QList<SportTerm>& SportTerms()
{
    static const QList<SportTerm> terms = {
        {"Football", "NFL", true, "(%Sport% = 'Football' And %League% = 'NFL')"},
        {"Football", "NCAA", true, "(%Sport% = 'Football' And %League% = 'NCAA')"},
        {"Football", "AFL", true, "(%Sport% = 'Football' And %League% = 'Arena')"},
        {"Football", "CFL", true, "(%Sport% = 'Football' And %League% = 'Canadian')"},
        {"Football", "EFL", true, "(%Sport% = 'Football' And %League% = 'NFL Europe')"},
        {"Basketball", "NBA", false, "(%Sport% = 'Basketball' And %League% = 'NBA')"},
        {"Basketball", "NBCA", false, "(%Sport% = 'Basketball' And %League% = 'NCAA')"},
        {"Basketball", "WNBA", false, "(%Sport% = 'Basketball' And %League% = 'WNBA')"},
        {"Basketball", "WNBCA", false, "(%Sport% = 'Basketball' And %League% = 'WNCAA')"},
        {"Baseball", "MLB", false, "(%Sport% = 'Baseball' And %League% = 'MLB')"},
        {"Baseball", "CLB", false, "(%Sport% = 'Baseball' And %League% = 'NCAA Base')"},
        {"Hockey", "NHL", false, "(%Sport% = 'Hockey' And %League% = 'NHL')"},
        {"Hockey", "NHCL", false, "(%Sport% = 'Hockey' And %League% = 'NCAA')"},
        {"Soccer", nullptr, false, "(%Sport% = 'Soccer')"},
        {"Other", nullptr, false, "(%Sport% = 'Other Sports')"},
    };
    return terms;
}

SportsCriteria BuildSportsCriteria(const std::function<QString(const QString& Key)>& Read)
{
    // A value that is neither a number nor a truth word counts as its default, on.
    const auto isOn = [&](const char* key) {
        return Conversions::truthValue(Read(QString::fromLatin1(key))).value_or(true);
    };
    SportsCriteria criteria;
    const char* sport = nullptr;
    bool sportOn = false;
    for (const SportTerm& row : SportTerms()) {
        if (sport == nullptr || qstrcmp(sport, row.sportKey) != 0) {
            sport = row.sportKey;
            sportOn = isOn(sport);
        }
        // A row is skipped when its sport is off. Rows without a league key (Soccer, Other) depend
        // on the sport switch alone.
        if (!sportOn || (row.leagueKey != nullptr && !isOn(row.leagueKey))) {
            continue;
        }
        // Football rows join the football criteria and all others join the rest, with " Or "
        // between terms. With Football and NFL on and the other football leagues off, the football
        // criteria are just the NFL term.
        QString& target = row.football ? criteria.football : criteria.other;
        if (!target.isEmpty()) {
            target += QStringLiteral(" Or ");
        }
        target += QString::fromLatin1(row.term);
    }
    return criteria;
}

void ReadSportsCriteria(Cini& Ini)
{
    Ini.setApplicationKey(QStringLiteral("Sports"));
    const SportsCriteria criteria =
        BuildSportsCriteria([&](const QString& key) { return Ini.GetValue(key, QStringLiteral("1")); });
    gFootballCriteria = criteria.football;
    gOtherCriteria = criteria.other;
}

} // namespace StartupSettings
