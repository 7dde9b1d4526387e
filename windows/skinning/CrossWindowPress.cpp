#include "CrossWindowPress.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <utility>

namespace CrossWindowPress {
namespace {

// Sees every press as it reaches a top-level window, before the window hands it to a widget.
class Filter : public QObject
{
public:
    explicit Filter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !watched->isWindowType()) {
            return false;
        }
        auto* window = static_cast<QWindow*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonDblClick) {
            // The pair's double-click follows its press at once: gone with the press made of it.
            return std::exchange(m_replaced, nullptr) == window;
        }
        const QPointer<QWindow> first = std::exchange(m_lastPress, window);
        m_replaced = nullptr;
        if (!(mouse->flags() & Qt::MouseEventCreatedDoubleClick) || first == window) {
            return false;
        }
        // A new event, not marked as the second half of a pair: the window delivers it.
        QMouseEvent press(QEvent::MouseButtonPress, mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
                          mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        press.setTimestamp(mouse->timestamp());
        const QPointer<QWindow> target = window;
        QCoreApplication::sendEvent(window, &press);
        event->setAccepted(press.isAccepted());
        // Set after the press, which may wait with other presses coming meanwhile.
        m_replaced = target;
        return true;
    }

private:
    QPointer<QWindow> m_lastPress;
    QPointer<QWindow> m_replaced;
};

} // namespace

void install()
{
    // Goes with the application object.
    static QPointer<Filter> installed;
    auto* app = QCoreApplication::instance();
    if (!app || installed) {
        return;
    }
    installed = new Filter(app);
    app->installEventFilter(installed);
}

} // namespace CrossWindowPress
