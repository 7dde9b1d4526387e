#include "mThread.h"

#include "ClientLinks.h"
#include "Download.h"
#include "RegistryHandler.h"
#include "TransferLimits.h"

#include <climits>

InternetSettings& ThreadInternetSettings()
{
    thread_local InternetSettings settings;
    return settings;
}

void ReadThreadInternetSettings(const RegistryHandler& registry)
{
    InternetSettings& settings = ThreadInternetSettings();
    if (!settings.userAgent.isEmpty()) {
        return;
    }
    const InternetSettings read = RegistryInternetSettings(registry);
    settings.proxyEnable = read.proxyEnable;
    settings.proxyFromEnvironment = read.proxyFromEnvironment;
    settings.userAgent = read.userAgent;
    settings.proxyServer = read.proxyServer;
}

std::optional<QList<NameValuePair>> ParseArguments(const QString& arguments)
{
    QList<NameValuePair> items;
    if (arguments.isEmpty()) {
        return items;
    }
    for (const QString& item : arguments.split(QLatin1Char('|'))) {
        const QStringList parts = item.split(QLatin1Char('~'));
        if (parts.size() < 2) {
            return std::nullopt;
        }
        items.append({parts.at(0), parts.at(1)});
    }
    return items;
}

std::optional<XmlDocument> InvokeWebService(const QString& url, const QString& namespace_, const QString& method,
                                            const QString& arguments, const InternetSettings& settings)
{
    const auto args = ParseArguments(arguments);
    if (!args) {
        return std::nullopt;
    }
    return SoapResultDocument(SendSoapRequest(url, namespace_, method, *args, settings), true);
}

namespace mThread {

bool DownloadFile(const QString& url, const QString& target, ProgressLink* progress, bool unzip,
                  const InternetSettings& settings)
{
    qint64 size = 0;
    QDateTime serverTime;
    HeadFileAttributes(url, size, serverTime, settings);

    if (DownloadSteps::TargetIsCurrent(target, serverTime)) {
        return true;
    }

    ProgressLink* bar = size > 0 && serverTime.isValid() ? progress : nullptr;
    if (bar && !(bar->setValue(QStringLiteral("Min"), 0) &&
                 bar->setValue(QStringLiteral("Max"), qint32(std::min<qint64>(size, INT_MAX))) &&
                 bar->setValue(QStringLiteral("Value"), 0))) {
        return false;
    }

    QByteArray data;
    bool barFailed = false;
    HttpTransfer transfer(settings);
    transfer.setBodyHandler([&](QByteArrayView piece) {
        if (data.size() + piece.size() > transferLimits().downloadBytes) {
            return false;
        }
        data.append(piece);
        if (bar && !piece.isEmpty()) {
            const std::optional<qint32> shown = bar->value(QStringLiteral("Value"));
            const qint64 next = shown ? qint64(*shown) + piece.size() : 0;
            if (!shown || next > INT_MAX || !bar->setValue(QStringLiteral("Value"), qint32(next))) {
                barFailed = true;
                return false;
            }
        }
        return true;
    });
    const HttpReply reply = transfer.get(url);

    // A cut transfer would otherwise be kept as current by the skip rule.
    if (barFailed || !reply.ok() || data.isEmpty() || data.size() < size) {
        return false;
    }

    DownloadSteps::StoreDownload(target, data, unzip, serverTime);
    return false;
}

} // namespace mThread
