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
    : m_desktop(desktop), m_cycle(*this, desktop.FeedsBusy, std::move(services))
{}

QObject* DesktopMessages::form()
{
    return &m_desktop;
}

bool DesktopMessages::hasBoardWindow() const
{
    return !gBarForm.isNull();
}

bool DesktopMessages::Bar() const
{
    return m_desktop.Bar();
}

void DesktopMessages::unloadBoardWindow()
{
    QPointer<QWidget> board = gBarForm.data();
    gBarForm = nullptr;
    unload(board);
}

bool DesktopMessages::hasBrowserWindow() const
{
    return !m_desktop.BrowserForm.isNull();
}

bool DesktopMessages::Browser() const
{
    return m_desktop.Browser();
}

void DesktopMessages::unloadBrowserWindow()
{
    unload(m_desktop.BrowserForm);
}

int DesktopMessages::marqueeUBound() const
{
    return m_desktop.mqMarquee()->UBound();
}

MsgScroller* DesktopMessages::marquee(int k) const
{
    return m_desktop.mqMarquee()->at(k);
}

QString DesktopMessages::marqueeTag(int k) const
{
    return ControlTag(marquee(k));
}

int DesktopMessages::moduleIndex() const
{
    return static_cast<int>(m_desktop.ModuleIndex);
}

void DesktopMessages::ShowBalloon(int Icon, const QString& Text, const QString& Title, int Milliseconds)
{
    if (m_desktop.oNotifex) {
        m_desktop.oNotifex->ShowBalloon(Icon, Text, Title, Milliseconds);
    }
}
