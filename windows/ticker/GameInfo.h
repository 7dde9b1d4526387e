#pragma once

#include "BoardParsers.h"
#include "ModuleObjects.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

class ucFormattedLabel;

// The game-information label of the ticker or the board window: one game of the schedule at a
// time, changed behind a fade in a colour that alternates from game to game, paged by hand or
// by the window's 3-second timer; a double-click opens the shown game's page.
class GameInfo
{
public:
    enum class Kind
    {
        Ticker, // three-line caption; the old text fades out in its own colour
        Board,  // one-line caption; the old text fades out from the new game's colour
    };

    // What the label needs of its window. Each is read afresh after every pump.
    struct Window
    {
        // The window's board records (gBoard for the ticker, its own copy for the board window).
        std::function<QList<BoardGame>()> records;
        // The objects of the window's module cache entry.
        std::function<QList<ModuleObject>()> moduleObjects;
        // Element Index of the window's txt array; nullptr when it is not loaded.
        std::function<ucFormattedLabel*(int Index)> label;
    };

    static constexpr int PreviousGame = 207;
    static constexpr int NextGame = 208;
    static constexpr int GameLabelAction = 206;
    static constexpr quint32 FirstColor = 0x400040;

    GameInfo(Kind kind, Window window);

    // "ddd, mm/dd @ hh:nn ampm (HHh:MMm)" in the locale's day names, separators and AM/PM texts.
    static QString captionHead(const BoardGame& game, const QLocale& locale = QLocale());
    static QString tickerCaption(const BoardGame& game, const QLocale& locale = QLocale());
    static QString boardCaption(const BoardGame& game, const QLocale& locale = QLocale());

    // Shows one game in the label, as the ticker window does.
    void ShowGameInfo(const BoardGame& game);
    // Shows one game in the label, as the board window does.
    void ShowGame(const BoardGame& game);

    // One tick of the window's board timer: the next game, unless a page by hand holds it.
    void Advance();
    // The previous-game (207) and next-game (208) hot spots; other actions do nothing.
    void Page(int Action);
    // A double-click on a label of the window, given the label's Tag.
    void DoubleClick(const QString& LabelTag);

    int GameIndex() const { return m_gameIndex; }
    int InfoLabelIndex() const { return m_infoLabelIndex; }
    quint32 LabelColor() const { return m_labelColor; }
    // The board timer's Tag: "Manual" after a page by hand, until the next tick clears it.
    QString TimerTag() const { return m_timerTag; }

private:
    void show(const BoardGame& game);
    // The game label, looked up once among the module's objects; nullptr when there is none.
    ucFormattedLabel* gameLabel();

    Kind m_kind;
    Window m_window;
    int m_gameIndex = 0;
    int m_infoLabelIndex = 0;
    quint32 m_labelColor = 0;
    QString m_timerTag;
};
