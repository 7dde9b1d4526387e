#pragma once

#include "BoardParsers.h"
#include "ModuleObjects.h"
#include "TickerWindow.h"
#include "WebServiceWorker.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class BusyFlag;
class GameInfo;
class MsgScroller;
class QObject;

// The ticker window's board timer (every 3 seconds): on its first tick and every 60th after it,
// fetches the board and the line changes and rebuilds the line-moves marquee line, one item per
// game whose lines moved in the last 20 minutes, coloured by the age of the move, with a voice for
// the newest; on every tick, the next game in the game-information label.
class BoardCycle
{
public:
    // It reads form, the marquee lines, moduleObjects, Bar and boardToBarForm.
    using Window = TickerWindow;
    // The worker, the clock and the wait of the requests.
    using Services = RequestServices;

    static constexpr int LineMovesAction = 211;
    static constexpr int RefreshTicks = 60;

    // BoardBusy and game belong to the window and outlive the cycle.
    BoardCycle(Window window, BusyFlag& BoardBusy, GameInfo& game, Services services = {});
    ~BoardCycle();

    // The timer's handler. A tick that arrives while one is still running returns at once.
    void tmBoard_Timer();

    // "pCriteria~" and the two criteria strings, joined by " Or " when both hold more than spaces.
    static QString criteriaArgument(const QString& other, const QString& football);
    // 1 (newest) to 3: the newest move shown decides.
    static int level(const LineChange& line);
    static quint32 levelColor(int level);
    // The item's text; empty when nothing of the row is to be shown.
    static QString itemText(const LineChange& line);

    int BoardTickCount() const { return m_boardTickCount; }
    int LineMovesLine() const { return m_lineMovesLine; }

private:
    void refresh();
    void request(const QString& Caption, const QString& method, const QString& argument);
    void lookUpLineMovesLine();
    void rebuildLine(MsgScroller* line);

    Window m_window;
    BusyFlag& m_boardBusy;
    GameInfo& m_game;
    Services m_services;

    bool m_inBoardTick = false;
    int m_boardTickCount = 0;
    int m_lineMovesLine = 0;
};
