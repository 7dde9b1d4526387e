#pragma once

#include "HttpRequests.h"

#include <QString>

class ProgressTarget;

// Fetches Url into Target unless Target already carries the server's Last-Modified time to the
// minute. A fetched file takes the server's time; with Unzip the file is a resource package,
// unpacked into Target's folder and replaced by a one-byte stamp file carrying the server's time.
// True only when the transfer was skipped; False after a transfer and after any failure, which
// leaves Target as it was. Progress, when given, gets Min, Max and Value in bytes.
bool DownloadFile(const QString& Url, const QString& Target, ProgressTarget* Progress, bool Unzip,
                  const InternetSettings& Settings = ProgramInternetSettings());
