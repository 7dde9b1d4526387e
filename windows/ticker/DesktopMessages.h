#pragma once

#include "MessagesCycle.h"

class frmDesktop;

// The ticker window's messages cycle, reading the window's marquee lines, flags and tray icon.
class DesktopMessages
{
public:
    explicit DesktopMessages(frmDesktop& desktop, MessagesCycle::Services services = {});

    MessagesCycle& cycle() { return m_cycle; }

private:
    frmDesktop& m_desktop;
    MessagesCycle m_cycle;
};
