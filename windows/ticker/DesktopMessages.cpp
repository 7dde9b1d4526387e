/*
 * Builds a MessagesCycle from the desktop's description and its FeedsBusy flag.
 */
#include "DesktopMessages.h"

#include "frmDesktop.h"

DesktopMessages::DesktopMessages(frmDesktop& desktop, MessagesCycle::Services services)
    : m_desktop(desktop), m_cycle(describeTickerWindow(desktop), desktop.FeedsBusy, std::move(services))
{}
