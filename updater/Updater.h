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

// Runs the update and starts the ticker, whatever the update did. False, with the message shown
// and nothing started, when no server answers.
bool Main(const Environment& environment);

// Unpacks the package into Folder; each entry's file, when it exists and is not empty, is
// unregistered first, then replaced, then registered. False when the package did not unpack or a
// file could not be written (that file, still the old one, is registered again): the download then
// keeps the package to be fetched again.
bool UnpackAndRegister(const QString& PackageFile, const QString& Folder, Registrar& registrar);

} // namespace mVersion
