#pragma once

#include "MessagesCycle.h"

class frmDesktop;

// The ticker window's messages cycle, reading the window's marquee lines, flags and tray icon.
class DesktopMessages : public MessagesCycle::Window
{
public:
    explicit DesktopMessages(frmDesktop& desktop, MessagesCycle::Services services = {});

    MessagesCycle& cycle() { return m_cycle; }

    QObject* form() override;
    bool hasBoardWindow() const override;
    bool Bar() const override;
    void unloadBoardWindow() override;
    bool hasBrowserWindow() const override;
    bool Browser() const override;
    void unloadBrowserWindow() override;
    int marqueeUBound() const override;
    MsgScroller* marquee(int k) const override;
    QString marqueeTag(int k) const override;
    int moduleIndex() const override;
    void ShowBalloon(int Icon, const QString& Text, const QString& Title, int Milliseconds) override;

private:
    frmDesktop& m_desktop;
    MessagesCycle m_cycle;
};
