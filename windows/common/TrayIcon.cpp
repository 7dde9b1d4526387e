/*
 * Wraps one QSystemTrayIcon for the ticker. The constructor decides once whether a single click
 * counts as a double-click and whether balloon text must be escaped, using its arguments or the
 * session bus. ShowBalloon turns the icon number into a Qt icon and passes the text through
 * balloonText. Activations from Qt go through activate(), which emits them as the window-message
 * numbers of TrayMouseEvent.
 */
#include "TrayIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {
// True when the session bus is connected and a StatusNotifierWatcher is registered on it; if any
// step fails the answer is false, so a missing bus means Qt's own tray behaviour.
bool hostSendsSingleActivations()
{
    // Qt talks to a StatusNotifier host when one runs; those hosts report one kind of activation.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

bool notificationServerReadsMarkUp()
{
    // Balloons through a StatusNotifier host go out as desktop notifications.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    // Blocks for up to 2000 ms waiting for the capability list. This runs from the constructor, so
    // building the icon can stall that long when no server answers.
    const QDBusReply<QStringList> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    // An error or a time-out gives an invalid reply, which counts as no mark-up.
    return reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
}
} // namespace

TrayIcon::TrayIcon(Host host, QObject* parent, BalloonReader reader)
    : QObject(parent), m_icon(std::make_unique<QSystemTrayIcon>())
{
    // The bus is asked only when one of the two choices is Auto. Example: Host::SendsDoubleClicks
    // with BalloonReader::PlainText makes no bus call, and busHost stays false.
    const bool busHost = (host == Host::Auto || reader == BalloonReader::Auto) && hostSendsSingleActivations();
    // An explicit Host wins; Auto follows the bus.
    m_singleActivations = host == Host::SingleActivationsOnly || (host == Host::Auto && busHost);
    // The notification server is asked only when a watcher is on the bus, because only then do
    // balloons go out as desktop notifications.
    m_readsMarkUp = reader == BalloonReader::MarkUp ||
                    (reader == BalloonReader::Auto && busHost && notificationServerReadsMarkUp());
    // Qt's signal goes through activate(int), the same entry tests call, so both take one path.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activate(reason); });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::Enable(bool enable)
{
    Q_UNUSED(enable);
}

void TrayIcon::AddIcon(QWidget* Form, int Id, const QString& Title)
{
    Q_UNUSED(Id);
    if (Form) {
        // Without a form, the icon keeps whatever image it had before.
        m_icon->setIcon(Form->windowIcon());
    }
    m_icon->setToolTip(Title);
    m_icon->show();
}

void TrayIcon::ShowBalloon(int Icon, const QString& Text, const QString& Title, int Milliseconds)
{
    static const QSystemTrayIcon::MessageIcon icons[] = {QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information,
                                                         QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
    // Numbers outside 0 to 3, such as -1 or 4, give no icon instead of reading past the table.
    const auto icon = Icon >= 0 && Icon <= 3 ? icons[Icon] : QSystemTrayIcon::NoIcon;
    m_icon->showMessage(Title, balloonText(Text), icon, Milliseconds);
}

QString TrayIcon::balloonText(const QString& Text) const
{
    // A server that reads mark-up would show "<b>x</b>" as a bold x. Escaped, it gets
    // "&lt;b&gt;x&lt;/b&gt;" and shows the tags as typed.
    return m_readsMarkUp ? Text.toHtmlEscaped() : Text;
}

void TrayIcon::RemoveIcon()
{
    m_icon->hide();
}

bool TrayIcon::isShown() const
{
    return m_icon->isVisible();
}

void TrayIcon::activate(int reason)
{
    switch (static_cast<QSystemTrayIcon::ActivationReason>(reason)) {
    case QSystemTrayIcon::Trigger:
        // On a host that reports single activations only, a Trigger stands in for the
        // double-click, so the ticker's double-click action happens on one click. Elsewhere a
        // Trigger is a plain left button up.
        emit TrayMouseEvent(m_singleActivations ? LeftButtonDoubleClick : LeftButtonUp);
        break;
    case QSystemTrayIcon::DoubleClick:
        emit TrayMouseEvent(LeftButtonDoubleClick);
        break;
    case QSystemTrayIcon::Context:
        emit TrayMouseEvent(RightButtonUp);
        break;
    case QSystemTrayIcon::MiddleClick:
        emit TrayMouseEvent(MiddleButtonUp);
        break;
    // Unknown activations emit nothing.
    case QSystemTrayIcon::Unknown:
        break;
    }
}
