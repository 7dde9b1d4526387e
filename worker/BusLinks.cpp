#include "BusLinks.h"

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

void BusFormLink::DoneURL(const QString& Text, const QString& Caption)
{
    proxy().DoneURL(Text, Caption).waitForFinished();
}

void BusFormLink::DoneDownload(bool Result, const QString& Caption)
{
    proxy().DoneDownload(Result, Caption).waitForFinished();
}

void BusFormLink::DoneFileAttributes(qint32 Size, const QDateTime& Date, const QString& Caption)
{
    const QString date = Date.isValid() ? Date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
    proxy().DoneFileAttributes(Size, date, Caption).waitForFinished();
}

void BusFormLink::DoneWebService(const XmlDocument* Document, const QString& Caption)
{
    // The answer as the server wrote it: printing the document again would change its texts.
    const QString text = !Document                          ? QString()
                         : Document->sourceText().isEmpty() ? Document->xml()
                                                            : QString::fromUtf8(Document->sourceText());
    proxy().DoneWebService(text, Caption).waitForFinished();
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
