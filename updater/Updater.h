#pragma once

#include <QString>

#include <functional>

class Registrar;

// The updater: finds the server, brings the program folder up to date from the version package
// "desktop.zip" and starts the ticker.
namespace mVersion {

struct Environment
{
    // The program folder.
    QString appPath;
    // Unregisters and registers each file written.
    Registrar* registrar = nullptr;
    // Starts a program without waiting for it; false when it did not start.
    std::function<bool(const QString& program)> launch;
};

enum class Outcome
{
    Started,    // the ticker was started (whatever the update did)
    NoServer,   // no server answered: the message was shown and nothing started
    NotStarted, // the ticker could not be started
};

// Removes what an updater that was stopped left behind, runs the update and starts the ticker
// (the program "desktop", or the one file whose name differs from it only in case).
Outcome Main(const Environment& environment);

// Unpacks the package into Folder. Every entry's installed file (a file, not empty, and reached
// through no link) is unregistered before its new file is written; once all files are in place they are
// registered, in package order. False when the package did not unpack or any file could not be
// put in place: then the old files are all back and each one unregistered is registered again,
// and the download keeps the package to be fetched again.
bool UnpackAndRegister(const QString& PackageFile, const QString& Folder, Registrar& registrar);

// The exit statuses of the updater program.
constexpr int NoServerExitCode = 1;
constexpr int UsageExitCode = 2;
constexpr int NotStartedExitCode = 3;

} // namespace mVersion
