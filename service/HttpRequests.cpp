#include "HttpRequests.h"

#include "Conversions.h"
#include "Pump.h"
#include "RegistryHandler.h"
#include "mMain.h"

#include <QStringDecoder>

#include <curl/curl.h>

namespace {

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
        return *flag ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

QDateTime LocalMinute(const QDateTime& Time)
{
    const QDateTime local = Time.toLocalTime();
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
    return reply.ok() ? decodeText(reply.body) : QString();
}

bool HeadFileAttributes(const QString& Url, qint64& Size, QDateTime& LastModified, const InternetSettings& Settings)
{
    const HttpReply reply = HttpTransfer(Settings).head(Url);
    if (!reply.ok()) {
        return false;
    }
    const QByteArray modified = reply.header("Last-Modified").trimmed();
    if (!modified.isEmpty()) {
        const time_t when = curl_getdate(modified.constData(), nullptr);
        if (when != -1) {
            LastModified = LocalMinute(QDateTime::fromSecsSinceEpoch(when));
        }
    }
    const QByteArray length = reply.header("Content-Length").trimmed();
    bool numeric = false;
    const qint64 size = length.toLongLong(&numeric);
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
