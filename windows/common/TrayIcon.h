#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSystemTrayIcon;
class QWidget;

// The ticker's icon in the notification area, with balloons and the mouse event. Mouse actions
// arrive as the window messages the ticker knows: 514 left button up, 515 double-click,
// 517 right button up, 520 middle button up.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    enum MouseMessage
    {
        LeftButtonUp = 514,
        LeftButtonDoubleClick = 515,
        RightButtonUp = 517,
        MiddleButtonUp = 520,
    };

    // How the tray host reports clicks: hosts that send single activations only (the bus-based
    // ones) have a single click count as the double-click. Auto asks the session bus.
    enum class Host
    {
        Auto,
        SendsDoubleClicks,
        SingleActivationsOnly,
    };

    // Who reads a balloon's text: Qt's own balloon shows it as it is; a notification server may
    // take it as mark-up. Auto asks the session bus.
    enum class BalloonReader
    {
        Auto,
        PlainText,
        MarkUp,
    };

    explicit TrayIcon(Host host = Host::Auto, QObject* parent = nullptr, BalloonReader reader = BalloonReader::Auto);
    ~TrayIcon() override;

    // Nothing observable; kept because callers make it the first call.
    void Enable(bool enable);
    // Shows the icon with the window's icon and Title as its tool tip.
    void AddIcon(QWidget* Form, int Id, const QString& Title);
    // A balloon over the icon for about Milliseconds: Icon 0 none, 1 information, 2 warning,
    // 3 error. Returns at once.
    void ShowBalloon(int Icon, const QString& Text, const QString& Title, int Milliseconds);
    void RemoveIcon();
    // Text as the balloon's reader must get it to show it as it stands (served text is plain text).
    QString balloonText(const QString& Text) const;

    bool isShown() const;
    bool singleActivationsOnly() const { return m_singleActivations; }

    // What the tray host sends, turned into mouse messages (public for tests).
    void activate(int reason);

signals:
    void TrayMouseEvent(int MouseEvent);

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_singleActivations = false;
    bool m_readsMarkUp = false;
};
