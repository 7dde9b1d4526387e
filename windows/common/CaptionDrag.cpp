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

// Waits for the first move with the left button held, then hands the move to the window system
// or follows the pointer itself until the button is up. A release, or a move without the button,
// ends it. The window manager must not be asked at the press: when the release has already
// reached the program (a quick tap), the window manager waits for one that never comes and the
// window follows the pointer until the next click.
class Drag : public QObject
{
public:
    // Owned by the window, so a drag whose release never comes goes with it.
    explicit Drag(QWidget* window) : QObject(window), m_window(window), m_offset(QCursor::pos() - window->pos())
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
            if (!(move->buttons() & Qt::LeftButton)) {
                // The release went elsewhere (a dialog's, the window manager's).
                finish();
                return false;
            }
            if (!m_following) {
                QWindow* handle = m_window->windowHandle();
                if (handle && handle->startSystemMove()) {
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
    QPoint m_offset;
    bool m_following = false;
};

} // namespace

void start(QWidget* window)
{
    // A handler that ran on (a fade, a modal dialog) may have let the release through: a drag
    // started now would follow the pointer until some later click.
    if (!window || !window->isVisible() || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        return;
    }
    if (!window->findChild<QObject*>(QLatin1String(Drag::kName), Qt::FindDirectChildrenOnly)) {
        new Drag(window);
    }
}

} // namespace CaptionDrag
