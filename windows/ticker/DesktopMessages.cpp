#include "DesktopMessages.h"

#include "MsgScroller.h"
#include "TrayIcon.h"
#include "WindowBuilder.h"
#include "frmBar.h"
#include "frmDesktop.h"

#include <QPointer>

namespace {

void unload(QPointer<QWidget>& window)
{
    QWidget* w = window.data();
    window = nullptr;
    if (w) {
        w->close();
        w->deleteLater();
    }
}

} // namespace

DesktopMessages::DesktopMessages(frmDesktop& desktop, MessagesCycle::Services services)
    : m_desktop(desktop), m_cycle(window(), desktop.FeedsBusy, std::move(services))
{}

MessagesCycle::Window DesktopMessages::window()
{
    frmDesktop* desktop = &m_desktop;
    return {
        [desktop]() -> QObject* { return desktop; },
        [] { return !gBarForm.isNull(); },
        [desktop] { return desktop->Bar(); },
        [] {
            QPointer<QWidget> board = gBarForm.data();
            gBarForm = nullptr;
            unload(board);
        },
        [desktop] { return !desktop->BrowserForm.isNull(); },
        [desktop] { return desktop->Browser(); },
        [desktop] { unload(desktop->BrowserForm); },
        [desktop] { return desktop->mqMarquee()->UBound(); },
        [desktop](int k) { return desktop->mqMarquee()->at(k); },
        [desktop](int k) { return ControlTag(desktop->mqMarquee()->at(k)); },
        [desktop] { return static_cast<int>(desktop->ModuleIndex); },
        [desktop](int Icon, const QString& Text, const QString& Title, int Milliseconds) {
            if (desktop->oNotifex) {
                desktop->oNotifex->ShowBalloon(Icon, Text, Title, Milliseconds);
            }
        },
    };
}
