#pragma once

#include "HttpRequests.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

class Cini;
class RegistryHandler;

// The first half of start-up as separate steps: network settings, server lookup, user settings,
// the Machine ID and the sports criteria. Each step fills program state.
namespace StartupSettings {

using ::kInternetSettingsKey;
// An ID that many installations once shared; it is replaced by a new one.
inline constexpr char kSharedMachineID[] = "0C-0E-5F-D4-E7-3F";

// Starts the worker program from the program folder and goes on without waiting for it.
void StartWorkerProgram();

// Registers the pop-up library of the program folder when its class is not registered or its
// registered library is gone, as on the first start in a new folder. False when that failed.
bool RegisterPopupLibrary(const QString& ProgramFolder);

// gProxyEnable, gUserAgent and (only with the proxy on) gProxyServer from the registry.
void ReadInternetSettings(const RegistryHandler& Registry);

// Tries the numbered server addresses of section DESKTOP from 1 upward until one serves a page
// with DK_PATH, each page asked for with Settings. False when the list ends first (gServerURL is
// then empty). Ini's section is left at DESKTOP.
bool FindServer(Cini& Ini, const InternetSettings& Settings = ProgramInternetSettings());

// The host between "://" and the next "/"; empty when the address holds no "://".
QString ServerDomainOf(const QString& Url);
// Every "%domain%" (any case) in DK_RESOURCES, DK_PATH, DK_WB and DK_WS becomes Domain.
void ReplaceDomainMarkers(const QString& Domain);

// The time-out setting: the leading number rounded, halves to even, held in 16 bits.
int16_t TimeOutFrom(const QString& Text);
// The sound setting is on when its leading number rounds to 1.
bool SoundFrom(const QString& Text);

// gTimeOut, gSoundOn, gMachineID and gPromoCode from the settings file.
void ReadUserSettings(Cini& Ini);

// Six random values from 0 to 254 as two upper-case hexadecimal digits joined by "-".
// Random gives numbers from 0 up to, not including, 1.
QString MakeMachineID(const std::function<double()>& Random);
// Makes, stores and writes a new ID when gMachineID is empty.
void EnsureMachineID(Cini& Ini, const std::function<double()>& Random);

// One row of the sports table: a league (or a sport without leagues) and its criteria term.
struct SportTerm
{
    const char* sportKey;
    const char* leagueKey; // nullptr: the sport has no leagues
    bool football;
    const char* term;
};
const QList<SportTerm>& SportTerms();

struct SportsCriteria
{
    QString football;
    QString other;
};
// Builds both strings from section Sports; Read(key) gives a key's text with default "1".
SportsCriteria BuildSportsCriteria(const std::function<QString(const QString& Key)>& Read);
// gFootballCriteria and gOtherCriteria from the settings file.
void ReadSportsCriteria(Cini& Ini);

} // namespace StartupSettings
