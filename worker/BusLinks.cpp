/*
 * Carries a worker object's results back to its client over D-Bus, and reads and writes the
 * client's progress object through the standard properties interface. Each Done callback builds
 * two method calls on the client's object: the real call and a failure call with empty or false
 * values. It hands both to deliver, which sends the real call without waiting and keeps it
 * pending. settle then checks the outcome and sends the failure call if the bus refused the real
 * one while the client still owns its name. Before each new callback the previous pending one is
 * settled, waiting if needed, so the client sees callbacks in order.
 */
#include "BusLinks.h"

#include "TransferLimits.h"
#include "XmlDocument.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <climits>

namespace {

// A callback or progress access is awaited as long as the client lives.
constexpr int kNoTimeout = INT_MAX;

const QString kClientInterface = QStringLiteral("org.oddmark.Fetchwell.Client");
const QString kProgressInterface = QStringLiteral("org.oddmark.Fetchwell.Progress");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The length of a text in UTF-8, as it travels on the bus.
qint64 utf8Size(QStringView text)
{
    qint64 size = 0;
    for (const QChar c : text) {
        // Counts UTF-8 bytes per UTF-16 unit: one byte below 0x80, two below 0x800, two for each
        // surrogate half so that a pair makes four, and three otherwise. Example: "aé€" gives 1 +
        // 2 + 3 = 6.
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
    }
    return size;
}

} // namespace

BusFormLink::BusFormLink(const QDBusConnection& bus, const QString& client, const QString& path)
    : m_bus(bus), m_client(client), m_path(path)
{}

BusFormLink::~BusFormLink()
{
    // Outcomes still out are dropped with their watchers: the object is released.
    delete m_watchers;
}

QDBusMessage BusFormLink::callback(const QString& member, const QVariantList& arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_client, m_path, kClientInterface, member);
    message.setArguments(arguments);
    return message;
}

bool BusFormLink::clientIsThere() const
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << m_client;
    // This is a blocking call to the bus daemon, and an error reply or a reply without arguments
    // counts as the client being gone.
    const QDBusMessage reply = m_bus.call(ask);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

void BusFormLink::deliver(qint64 textBytes, const QDBusMessage& callback, const QDBusMessage& failure)
{
    // A refused earlier callback is answered before this one goes.
    settle(true);
    // When the text is too large, only the failure call goes out, and nothing is left outstanding
    // to settle.
    if (textBytes > transferLimits().callbackBytes) {
        m_bus.asyncCall(failure, kNoTimeout);
        return;
    }
    m_outstanding.emplace(m_bus.asyncCall(callback, kNoTimeout), failure);
    // A call that has already finished is settled here, so no watcher is created for it.
    if (m_outstanding->first.isFinished()) {
        settle(false);
        return;
    }
    // The watchers' parent is created on the thread that first delivers, so watcher signals reach
    // that thread's loop. Deleting it in the destructor removes the watchers whose lambdas capture
    // this.
    if (!m_watchers) {
        m_watchers = new QObject;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_outstanding->first, m_watchers);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher] {
        watcher->deleteLater();
        settle(false);
    });
}

void BusFormLink::settle(bool wait)
{
    if (!m_outstanding) {
        return;
    }
    if (wait) {
        m_outstanding->first.waitForFinished();
    }
    if (!m_outstanding->first.isFinished()) {
        return;
    }
    // The pending call is taken out before it is examined, so any later settle finds nothing and
    // the failure call goes out at most once.
    const auto [call, failure] = *std::exchange(m_outstanding, std::nullopt);
    if (call.isError() && clientIsThere()) {
        m_bus.asyncCall(failure, kNoTimeout);
    }
}

void BusFormLink::DoneURL(const QString& Text, const QString& Caption)
{
    deliver(utf8Size(Text), callback(QStringLiteral("DoneURL"), {Text, Caption}),
            callback(QStringLiteral("DoneURL"), {QString(), Caption}));
}

void BusFormLink::DoneDownload(bool Result, const QString& Caption)
{
    deliver(0, callback(QStringLiteral("DoneDownload"), {Result, Caption}),
            callback(QStringLiteral("DoneDownload"), {false, Caption}));
}

void BusFormLink::DoneFileAttributes(qint32 Size, const QDateTime& Date, const QString& Caption)
{
    const QString date = Date.isValid() ? Date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
    // The date travels as ISO text without zone or fraction, and is empty when invalid. The
    // failure call sends size 0 and an empty date.
    deliver(0, callback(QStringLiteral("DoneFileAttributes"), {Size, date, Caption}),
            callback(QStringLiteral("DoneFileAttributes"), {qint32(0), QString(), Caption}));
}

void BusFormLink::DoneWebService(const XmlDocument* Document, const QString& Caption)
{
    // The answer as the server wrote it: printing the document again would change its texts.
    const QString text = !Document                          ? QString()
                         : Document->sourceText().isEmpty() ? Document->xml()
                                                            : QString::fromUtf8(Document->sourceText());
    deliver(utf8Size(text), callback(QStringLiteral("DoneWebService"), {text, Caption}),
            callback(QStringLiteral("DoneWebService"), {QString(), Caption}));
}

BusProgressLink::BusProgressLink(const QDBusConnection& bus, const QString& client, const QString& path)
    : m_bus(bus), m_client(client), m_path(path)
{}

bool BusProgressLink::setValue(const QString& member, qint32 value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(m_client, m_path, kPropertiesInterface, QStringLiteral("Set"));
    set << kProgressInterface << member << QVariant::fromValue(QDBusVariant(value));
    // This call blocks without an effective timeout. It returns true only for a normal reply, so
    // an error reply or an unreachable object gives false.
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
    // Get answers with a variant that wraps the value. A value that does not convert to an integer
    // gives no result.
    const int result = reply.arguments().first().value<QDBusVariant>().variant().toInt(&ok);
    return ok ? std::optional<qint32>(result) : std::nullopt;
}
