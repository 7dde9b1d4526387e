#pragma once

#include "BoardCycle.h"
#include "GameInfo.h"

#include <QList>
#include <QPointer>

class frmDesktop;
class ucFormattedLabel;

// The ticker window's board timer and game-information label, reading the window's marquee
// lines, labels, module and flags.
class DesktopBoard
{
public:
    explicit DesktopBoard(frmDesktop& desktop, BoardCycle::Services services = {});

    BoardCycle& cycle() { return m_cycle; }
    // Paged by the hot spots 207 and 208.
    GameInfo& gameInfo() { return m_game; }
    // Lets a double-click on any of the window's labels reach the game label; run after each build.
    void connectLabels();

private:
    QList<ModuleObject> moduleObjects() const;

    frmDesktop& m_desktop;
    GameInfo m_game;
    BoardCycle m_cycle;
    QList<QPointer<ucFormattedLabel>> m_connected;
};
