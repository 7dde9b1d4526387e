/*
 * Turns HTTP replies and internet settings into the values the program uses. Settings come either
 * from program globals or from registry values, which regTruth and regText read whatever type they
 * hold. HttpGetText and HeadFileAttributes each run one HttpTransfer built from those settings.
 * Header dates go through HttpDate, then LocalMinute, and GetInternetFileAttributes wraps the HEAD
 * request between two message pumps.
 */
#include "HttpRequests.h"

#include "Conversions.h"
#include "Pump.h"
#include "RegistryHandler.h"
#include "mMain.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <cstdlib>

namespace {

// A bool is taken as is, a number is true when non-zero, and text goes through
// Conversions::truthValue, counting as false when that gives no answer; any other alternative, an
// absent value included, is false.
bool regTruth(const RegValue& value)
{
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    if (const auto* number = std::get_if<int32_t>(&value)) {
        return *number != 0;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        return Conversions::truthValue(*text).value_or(false);
    }
    return false;
}

QString regText(const RegValue& value)
{
    if (const auto* text = std::get_if<QString>(&value)) {
        return *text;
    }
    if (const auto* number = std::get_if<int32_t>(&value)) {
        return QString::number(*number);
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        // A bool is spelled "True" or "False"; an absent value gives an empty string.
        return *flag ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are read as Latin-1 instead, which maps every byte to a
    // character.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

// Words are read in any order and classified by shape. For "Sun, 06 Nov 1994 08:49:37 GMT", commas
// become spaces, so "06" is the day, "Nov" month 11, "1994" the year and "08:49:37" the time,
// while "Sun" and "GMT" match no month and are skipped.
std::optional<QDateTime> HttpDate(QByteArrayView Text)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    int day = -1, month = -1, year = -1, offsetSeconds = 0;
    std::optional<QTime> time;
    QByteArray text = Text.toByteArray();
    text.replace(',', ' ');
    for (QByteArray word : text.simplified().split(' ')) {
        // "06-Nov-94": the date of the second form in one word.
        const QList<QByteArray> parts = word.split('-');
        // A word starting with '-' stays whole so that it can still be read as an offset.
        const bool dashed = parts.size() == 3 && !word.startsWith('-');
        for (const QByteArray& part : dashed ? parts : QList<QByteArray>{word}) {
            bool numeric = false;
            const int number = part.toInt(&numeric);
            if (part.contains(':')) {
                time = QTime::fromString(QString::fromLatin1(part), QStringLiteral("H:m:s"));
                if (!time->isValid()) {
                    // A malformed time rejects the whole date rather than being skipped.
                    return std::nullopt;
                }
            } else if ((part.startsWith('+') || part.startsWith('-')) && part.size() == 5 && numeric) {
                const int magnitude = std::abs(number);
                // For "+0130" the magnitude is 130: 1*3600 + 30*60 = 5400 seconds; "-0500" gives
                // -18000.
                offsetSeconds = (part.startsWith('-') ? -1 : 1) * (magnitude / 100 * 3600 + magnitude % 100 * 60);
            } else if (numeric && part.size() <= 2 && day < 0) {
                day = number;
            } else if (numeric) {
                // A two-digit year "94" becomes 1994 and "05" becomes 2005.
                year = part.size() == 2 ? (number < 70 ? 2000 + number : 1900 + number) : number;
            } else {
                const QByteArray name = part.left(3).toLower();
                for (int i = 0; i < 12; ++i) {
                    if (name == kMonths[i] && part.size() >= 3) {
                        month = i + 1;
                    }
                }
            }
        }
    }
    // Any part not found stays -1, so the date is invalid and the whole parse fails.
    const QDate date(year, month, day);
    if (!time || !date.isValid()) {
        return std::nullopt;
    }
    // Subtracting the offset gives UTC: 10:00 at "+0100" becomes 09:00.
    return QDateTime(date, *time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

QDateTime LocalMinute(const QDateTime& Time)
{
    const QDateTime local = Time.toLocalTime();
    // Seconds and milliseconds are dropped, so times compare to the minute.
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), Qt::LocalTime);
}

InternetSettings ProgramInternetSettings()
{
    InternetSettings settings;
    settings.proxyEnable = gProxyEnable;
    settings.proxyServer = gProxyEnable ? gProxyServer : QString();
    settings.proxyFromEnvironment = gProxyFromEnvironment;
    settings.userAgent = gUserAgent;
    return settings;
}

InternetSettings RegistryInternetSettings(const RegistryHandler& Registry)
{
    const QString key = QString::fromLatin1(kInternetSettingsKey);
    InternetSettings settings;
    const RegValue enable = Registry.GetRegValue(HKEY_CURRENT_USER, key, QStringLiteral("ProxyEnable"));
    settings.proxyEnable = regTruth(enable);
    // No proxy setting at all: the user's environment decides, as for every other program here.
    settings.proxyFromEnvironment = std::holds_alternative<std::monostate>(enable);
    settings.userAgent = regText(Registry.GetRegValue(HKEY_CURRENT_USER, key, QStringLiteral("User Agent")));
    if (settings.proxyEnable) {
        settings.proxyServer = regText(Registry.GetRegValue(HKEY_CURRENT_USER, key, QStringLiteral("ProxyServer")));
    }
    return settings;
}

QString HttpGetText(const QString& Url, const InternetSettings& Settings)
{
    const HttpReply reply = HttpTransfer(Settings).get(Url);
    // A failed request gives an empty string, which cannot be told apart from an empty body.
    return reply.ok() ? decodeText(reply.body) : QString();
}

bool HeadFileAttributes(const QString& Url, qint64& Size, QDateTime& LastModified, const InternetSettings& Settings)
{
    const HttpReply reply = HttpTransfer(Settings).head(Url);
    if (!reply.ok()) {
        return false;
    }
    // A missing or unparsable header leaves LastModified unchanged; true is still returned once
    // the reply is ok.
    const QByteArray modified = reply.header("Last-Modified").trimmed();
    if (!modified.isEmpty()) {
        if (const std::optional<QDateTime> when = HttpDate(modified)) {
            LastModified = LocalMinute(*when);
        }
    }
    const QByteArray length = reply.header("Content-Length").trimmed();
    bool numeric = false;
    const qint64 size = length.toLongLong(&numeric);
    // A negative or non-numeric length leaves Size unchanged.
    if (numeric && size >= 0) {
        Size = size;
    }
    return true;
}

bool GetInternetFileAttributes(const QString& Url, qint64& Size, QDateTime& LastModified,
                               const InternetSettings& Settings)
{
    Pump::pumpMessages();
    const bool answered = HeadFileAttributes(Url, Size, LastModified, Settings);
    Pump::pumpMessages();
    return answered;
}
