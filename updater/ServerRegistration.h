#pragma once

#include "RegEntryStatus.h"

#include <QString>

#include <cstdint>

// Runs a library's DllRegisterServer or DllUnregisterServer entry in a helper process with a
// time-out, so that an entry that hangs or crashes cannot take the caller down.
namespace ServerRegistration {

// Result codes. Any other code says the helper failed on the way: 128 + the signal that ended it
// (a crash in the entry), or 256 + an exit status the helper does not use.
enum : std::int32_t
{
    NotStarted = 0,         // the helper could not be started
    DoesNotLoad = 1,        // not an ELF file for this machine, reached through a link, or the loader refused it
    NoEntry = 2,            // a program, or a library without the entry
    RegisterTimedOut = 3,   // the helper was stopped after the time-out
    Registered = 4,         // the entry ran to its end
    Unregistered = 5,       //
    UnregisterTimedOut = 6, //
    EmptyPath = 7,
};

// The time an entry is given: 10 seconds, or the milliseconds UPKEEPER_REGISTRATION_TIMEOUT_MS
// names (the tests of the installed updater give a busy machine more).
int defaultTimeoutMs();

struct Options
{
    // The helper program: `helper register|unregister LIBRARY FOLDER`.
    QString helper;
    int timeoutMs = defaultTimeoutMs();
    // The program folder: a file below it is reached without following any link below it, so
    // that a link at a folder on the way cannot lead to outside code. Empty: the file's own folder.
    QString folder = {};
};

std::int32_t RegisterServer(const QString& Path, const Options& options);
std::int32_t UnregisterServer(const QString& Path, const Options& options);

} // namespace ServerRegistration

// What the updater calls for each file it writes; tests put a fake in its place.
class Registrar
{
public:
    virtual ~Registrar() = default;
    virtual std::int32_t RegisterServer(const QString& Path) = 0;
    virtual std::int32_t UnregisterServer(const QString& Path) = 0;
};

// The registrar that runs the helper program.
class HelperRegistrar : public Registrar
{
public:
    explicit HelperRegistrar(ServerRegistration::Options options) : m_options(std::move(options)) {}
    std::int32_t RegisterServer(const QString& Path) override;
    std::int32_t UnregisterServer(const QString& Path) override;

private:
    ServerRegistration::Options m_options;
};
