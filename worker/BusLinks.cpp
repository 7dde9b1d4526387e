#include "BusLinks.h"

#include "TransferLimits.h"
#include "XmlDocument.h"

#include "FetchwellClientProxy.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <climits>

namespace {

// The worker waits on its client as long as the client lives.
constexpr int kNoTimeout = INT_MAX;

const QString kProgressInterface = QStringLiteral("org.oddmark.Fetchwell.Progress");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The length of a text in UTF-8, as it travels on the bus.
qint64 utf8Size(QStringView text)
{
    qint64 size = 0;
    for (const QChar c : text) {
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
    }
    return size;
}

} // namespace

BusFormLink::BusFormLink(const QDBusConnection& bus, const QString& client, const QString& path)
    : m_bus(bus), m_client(client), m_path(path)
{}

BusFormLink::~BusFormLink() = default;

OrgOddmarkFetchwellClientInterface& BusFormLink::proxy()
{
    if (!m_proxy) {
        m_proxy = std::make_unique<OrgOddmarkFetchwellClientInterface>(m_client, m_path, m_bus);
        m_proxy->setTimeout(kNoTimeout);
    }
    return *m_proxy;
}

bool BusFormLink::clientIsThere() const
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << m_client;
    const QDBusMessage reply = m_bus.call(ask);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

void BusFormLink::deliver(qint64 textBytes, const std::function<QDBusPendingCall()>& callback,
                          const std::function<QDBusPendingCall()>& failure)
{
    if (textBytes <= transferLimits().callbackBytes) {
        QDBusPendingCall call = callback();
        call.waitForFinished();
        if (!call.isError()) {
            return;
        }
    }
    if (clientIsThere()) {
        failure().waitForFinished();
    }
}

void BusFormLink::DoneURL(const QString& Text, const QString& Caption)
{
    deliver(
        utf8Size(Text), [&] { return proxy().DoneURL(Text, Caption); },
        [&] { return proxy().DoneURL(QString(), Caption); });
}

void BusFormLink::DoneDownload(bool Result, const QString& Caption)
{
    deliver(
        0, [&] { return proxy().DoneDownload(Result, Caption); }, [&] { return proxy().DoneDownload(false, Caption); });
}

void BusFormLink::DoneFileAttributes(qint32 Size, const QDateTime& Date, const QString& Caption)
{
    const QString date = Date.isValid() ? Date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
    deliver(
        0, [&] { return proxy().DoneFileAttributes(Size, date, Caption); },
        [&] { return proxy().DoneFileAttributes(0, QString(), Caption); });
}

void BusFormLink::DoneWebService(const XmlDocument* Document, const QString& Caption)
{
    // The answer as the server wrote it: printing the document again would change its texts.
    const QString text = !Document                          ? QString()
                         : Document->sourceText().isEmpty() ? Document->xml()
                                                            : QString::fromUtf8(Document->sourceText());
    deliver(
        utf8Size(text), [&] { return proxy().DoneWebService(text, Caption); },
        [&] { return proxy().DoneWebService(QString(), Caption); });
}

BusProgressLink::BusProgressLink(const QDBusConnection& bus, const QString& client, const QString& path)
    : m_bus(bus), m_client(client), m_path(path)
{}

bool BusProgressLink::setValue(const QString& member, qint32 value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(m_client, m_path, kPropertiesInterface, QStringLiteral("Set"));
    set << kProgressInterface << member << QVariant::fromValue(QDBusVariant(value));
    return m_bus.call(set, QDBus::Block, kNoTimeout).type() == QDBusMessage::ReplyMessage;
}

std::optional<qint32> BusProgressLink::value(const QString& member)
{
    QDBusMessage get = QDBusMessage::createMethodCall(m_client, m_path, kPropertiesInterface, QStringLiteral("Get"));
    get << kProgressInterface << member;
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, kNoTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const int result = reply.arguments().first().value<QDBusVariant>().variant().toInt(&ok);
    return ok ? std::optional<qint32>(result) : std::nullopt;
}
