#include "CaptionDrag.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace CaptionDrag {
namespace {

// Waits for the first move with the pressed button held, then hands the move to the window system
// or follows the pointer itself until the button is up. A release, or a move without the button,
// ends it. The window manager must not be asked at the press: when the release has already
// reached the program (a quick tap), the window manager waits for one that never comes and the
// window follows the pointer until the next click.
class Drag : public QObject
{
public:
    // Owned by the window, so a drag whose release never comes goes with it.
    Drag(QWidget* window, Qt::MouseButton button, QPoint pointer)
        : QObject(window), m_window(window), m_button(button), m_offset(pointer - window->pos())
    {
        setObjectName(QLatin1String(kName));
        qApp->installEventFilter(this);
    }
    static constexpr char kName[] = "CaptionDrag";

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_window) {
            finish();
            return false;
        }
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (!(move->buttons() & m_button)) {
                // The release went elsewhere (a dialog's, the window manager's).
                finish();
                return false;
            }
            if (!m_following) {
                // Qt asks the window manager for a move that the left button's release ends (it
                // names that button): after another press the window would go on following the
                // pointer once this button is up. That drag follows the pointer here.
                QWindow* handle = m_window->windowHandle();
                if (m_button == Qt::LeftButton && handle && handle->startSystemMove()) {
                    finish();
                    return false;
                }
                m_following = true;
            }
            m_window->move(move->globalPosition().toPoint() - m_offset);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            finish();
        }
        return false;
    }

private:
    void finish()
    {
        // Not found any more: a press before it is deleted starts a drag of its own.
        setObjectName(QString());
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    Qt::MouseButton m_button;
    QPoint m_offset;
    bool m_following = false;
};

void begin(QWidget* window, Qt::MouseButton button, QPoint pointer)
{
    // A handler that ran on (a fade, a modal dialog) may have let the release through: a drag
    // started now would follow the pointer until some later click.
    if (!window || !window->isVisible() || button == Qt::NoButton || !(QGuiApplication::mouseButtons() & button)) {
        return;
    }
    if (!window->findChild<QObject*>(QLatin1String(Drag::kName), Qt::FindDirectChildrenOnly)) {
        new Drag(window, button, pointer);
    }
}

} // namespace

void start(QWidget* window)
{
    begin(window, Qt::LeftButton, QCursor::pos());
}

void start(QWidget* window, Qt::MouseButton button)
{
    begin(window, button, QCursor::pos());
}

void start(QWidget* window, const QMouseEvent& press)
{
    begin(window, press.button(), press.globalPosition().toPoint());
}

} // namespace CaptionDrag
