#pragma once

#include "HttpRequests.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class ProgressTarget;

// Unpacks a downloaded package into a folder; false when it did not unpack.
using PackageUnpacker = std::function<bool(const QString& PackageFile, const QString& Folder)>;

// Fetches Url into Target unless Target already carries the server's Last-Modified time to the
// minute. A fetched file takes the server's time; with Unzip the file is a resource package,
// unpacked into Target's folder and replaced by a one-byte stamp file carrying the server's time.
// True only when the transfer was skipped; False after a transfer and after any failure, which
// leaves Target as it was. A download above the limit (TransferLimits) is abandoned. Progress,
// when given, gets Min, Max and Value in bytes. Unpack, when given, unpacks the package in place
// of UnpackArchive.
bool DownloadFile(const QString& Url, const QString& Target, ProgressTarget* Progress, bool Unzip,
                  const InternetSettings& Settings = ProgramInternetSettings(), const PackageUnpacker& Unpack = {});

// The download contract, shared by every downloader (the ticker, the worker, the updater).
namespace DownloadSteps {

// What a downloader does around the shared steps.
struct Hooks
{
    // The HEAD answer gave a size of at least 1 and a date: set up the progress display. False
    // ends the download with nothing written.
    std::function<bool(qint64 size)> progressStart;
    // After each piece: `received` bytes so far, `piece` of them new. False ends the download with
    // nothing written.
    std::function<bool(qint64 received, qint64 piece)> progressAdvance;
    // Pumps pending window messages between the steps; none on threads that must not.
    std::function<void()> pump;
    PackageUnpacker unpack;
};

// HEAD, the skip rule, the GET (bounded by the download limit), the check for a cut transfer,
// then StoreDownload. True only when the target was current and nothing was transferred.
bool Fetch(const QString& Url, const QString& Target, bool Unzip, const InternetSettings& Settings, const Hooks& Hooks);

// True when Target is a file (not a link) that carries the server's time to the minute: nothing
// to fetch. With Unzip it must also be the one-byte stamp, written only once the package is in place.
bool TargetIsCurrent(const QString& Target, const QDateTime& ServerTime, bool Unzip = false);
// Writes the fetched bytes in one step (creating the folder), unpacks a package into Target's
// folder leaving a one-byte stamp file, and gives the file the server's time. False when
// anything failed; a package that did not unpack is left with a time no server announces.
bool StoreDownload(const QString& Target, const QByteArray& Data, bool Unzip, const QDateTime& ServerTime,
                   const PackageUnpacker& Unpack = {});

} // namespace DownloadSteps
