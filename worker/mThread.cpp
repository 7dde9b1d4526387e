/*
 * Keeps each worker thread's Internet settings, parses SOAP argument strings and connects a
 * client's progress display to the download steps. ThreadInternetSettings is a per-thread store
 * that ReadThreadInternetSettings fills once from the registry. InvokeWebService parses its
 * arguments before anything is sent, so a malformed string sends no request. DownloadFile turns
 * reads and writes of ProgressLink members into the hooks that DownloadSteps::Fetch calls.
 */
#include "mThread.h"

#include "ClientLinks.h"
#include "Download.h"
#include "RegistryHandler.h"

#include <algorithm>
#include <climits>

InternetSettings& ThreadInternetSettings()
{
    // Each thread gets its own instance, default-constructed on that thread's first call.
    thread_local InternetSettings settings;
    return settings;
}

void ReadThreadInternetSettings(const RegistryHandler& registry)
{
    InternetSettings& settings = ThreadInternetSettings();
    // A non-empty user agent marks the settings as read, so a later call on the same thread keeps
    // them.
    if (!settings.userAgent.isEmpty()) {
        return;
    }
    const InternetSettings read = RegistryInternetSettings(registry);
    // Only these four fields come from the registry read; any other member keeps its earlier
    // value.
    settings.proxyEnable = read.proxyEnable;
    settings.proxyFromEnvironment = read.proxyFromEnvironment;
    settings.userAgent = read.userAgent;
    settings.proxyServer = read.proxyServer;
}

std::optional<QList<NameValuePair>> ParseArguments(const QString& arguments)
{
    QList<NameValuePair> items;
    if (arguments.isEmpty()) {
        // Splitting an empty string would give one empty item, which the loop rejects; this
        // returns zero arguments instead.
        return items;
    }
    for (const QString& item : arguments.split(QLatin1Char('|'))) {
        const QStringList parts = item.split(QLatin1Char('~'));
        // Parts past the second are dropped: "a~b~c" gives name "a" and value "b", "a~" gives an
        // empty value, and a lone "a" fails the whole parse.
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
    DownloadSteps::Hooks hooks;
    if (progress) {
        // The client's display, by member name: 16-bit Min and Value, 32-bit Max, and each new
        // Value read back from it and advanced.
        hooks.progressStart = [progress](qint64 size) {
            return progress->setValue(QStringLiteral("Min"), 0) &&
                   progress->setValue(QStringLiteral("Max"), qint32(std::min<qint64>(size, INT_MAX))) &&
                   progress->setValue(QStringLiteral("Value"), 0);
        };
        hooks.progressAdvance = [progress](qint64, qint64 piece) {
            const std::optional<qint32> shown = progress->value(QStringLiteral("Value"));
            // A shown Value of 1000 and a piece of 4096 give 5096. An unreadable Value, or a sum
            // over INT_MAX, makes the hook return false.
            const qint64 next = shown ? qint64(*shown) + piece : 0;
            return shown && next <= INT_MAX && progress->setValue(QStringLiteral("Value"), qint32(next));
        };
    }
    return DownloadSteps::Fetch(url, target, unzip, settings, hooks);
}

} // namespace mThread
