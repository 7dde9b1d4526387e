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

// Follows the pointer until the left button is released.
class ManualDrag : public QObject
{
public:
    // Owned by the window, so a drag whose release never comes goes with it.
    explicit ManualDrag(QWidget* window) : QObject(window), m_window(window), m_offset(QCursor::pos() - window->pos())
    {
        setObjectName(QLatin1String(kName));
        qApp->installEventFilter(this);
    }
    static constexpr char kName[] = "CaptionDrag";

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_window) {
            deleteLater();
            return false;
        }
        if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            if (move->buttons() & Qt::LeftButton) {
                m_window->move(move->globalPosition().toPoint() - m_offset);
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPoint m_offset;
};

} // namespace

void start(QWidget* window)
{
    // A handler that ran on (a fade, a modal dialog) may have let the release through: a drag
    // started now would follow the pointer until some later click.
    if (!window || !window->isVisible() || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        return;
    }
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove()) {
        return;
    }
    if (!window->findChild<QObject*>(QLatin1String(ManualDrag::kName), Qt::FindDirectChildrenOnly)) {
        new ManualDrag(window);
    }
}

} // namespace CaptionDrag
