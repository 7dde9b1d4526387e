#pragma once

#include "HttpTransfer.h"

#include <QDateTime>
#include <QString>

#include <optional>

class RegistryHandler;

// The registry key (under HKEY_CURRENT_USER) that holds the proxy and user-agent settings.
inline constexpr char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// A time as local time with the seconds dropped, as the download contract compares times.
QDateTime LocalMinute(const QDateTime& Time);

// A date of an HTTP header, in any of its three forms ("Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994") or with a numeric zone; none for
// anything else.
std::optional<QDateTime> HttpDate(QByteArrayView Text);

// The proxy and user-agent settings of the ticker's program state, with the default time-outs.
InternetSettings ProgramInternetSettings();

// The proxy switch, the user agent and, only with the proxy on, the proxy server, as the registry
// holds them, with the default time-outs. Without a proxy switch the environment's proxy is used.
InternetSettings RegistryInternetSettings(const RegistryHandler& Registry);

// The body of a GET of Url as text (UTF-8, or Latin-1 when it is not valid UTF-8); empty when
// the address cannot be opened or answers with an error status.
QString HttpGetText(const QString& Url, const InternetSettings& Settings = ProgramInternetSettings());

// The HEAD request alone, for threads that must not pump: as GetInternetFileAttributes.
bool HeadFileAttributes(const QString& Url, qint64& Size, QDateTime& LastModified,
                        const InternetSettings& Settings = ProgramInternetSettings());

// Asks with a HEAD request for the file's size and last-modified time. Each value that the
// answer carries is stored (LastModified in local time, seconds dropped); each value it lacks
// keeps what the caller set. False when no successful answer came (nothing is stored then).
// Pumps pending window messages before and after the request.
bool GetInternetFileAttributes(const QString& Url, qint64& Size, QDateTime& LastModified,
                               const InternetSettings& Settings = ProgramInternetSettings());
