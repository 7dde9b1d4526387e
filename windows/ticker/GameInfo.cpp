/*
 * Shows one board game at a time in a window's game label and lets the user page through the
 * records. Advance and Page step a 1-based index that wraps at both ends. The records, module
 * objects and label come from the Window callbacks and are read again after every pump, because
 * the label lookup and the fades both pump messages. A page by hand sets a tag that makes the next
 * Advance skip once. Each change of game switches the colour between FirstColor and 0 and fades
 * the label out and back in, and DoubleClick opens the shown game's page.
 */
#include "GameInfo.h"

#include "ControlTags.h"
#include "LabelFades.h"
#include "Pump.h"
#include "ShellOpen.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QPointer>

#include <cstdlib>
#include <utility>

namespace {

// The locale's separator in a date or time pattern: its first character that is not part of a
// field, a quote or a space.
QChar patternSeparator(const QString& pattern, QChar fallback)
{
    // The quote is skipped as well as letters and spaces; for example, "M/d/yy" gives '/' and
    // "h:mm AP" gives ':'.
    for (const QChar c : pattern) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace()) {
            return c;
        }
    }
    return fallback;
}

// At least two digits, the sign in front: -5 gives "-05".
QString twoDigits(int value)
{
    const QString digits = QStringLiteral("%1").arg(std::abs(value), 2, 10, QChar(u'0'));
    return value < 0 ? u'-' + digits : digits;
}

// A game without a date lies on the zero date, as the schedule's date fields do.
QDate gameDay(const BoardGame& game)
{
    const QDate day = game.GameDate.date();
    return day.isValid() ? day : QDate(1899, 12, 30);
}

} // namespace

GameInfo::GameInfo(Kind kind, Window window) : m_kind(kind), m_window(std::move(window)) {}

QString GameInfo::captionHead(const BoardGame& game, const QLocale& locale)
{
    const QDate day = gameDay(game);
    const QChar dateSep = patternSeparator(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QChar timeSep = patternSeparator(locale.timeFormat(QLocale::ShortFormat), u':');
    const QTime time = game.GameTime.isValid() ? game.GameTime : QTime(0, 0);
    // Hours 0 and 12 both show as 12, so 0:30 gives "12:30" with the AM text and 13:05 gives
    // "01:05" with the PM text.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;

    QString head = locale.dayName(day.dayOfWeek(), QLocale::ShortFormat);
    head += QLatin1String(", ") + twoDigits(day.month()) + dateSep + twoDigits(day.day());
    head += QLatin1String(" @ ") + twoDigits(hour12) + timeSep + twoDigits(time.minute()) + u' ';
    // The time left follows the AM/PM text; TimeLeft 135 gives "(02h:15m)", and -75 gives
    // "(-01h:-15m)".
    head += time.hour() < 12 ? locale.amText() : locale.pmText();
    // Whole hours and the minutes left over, both truncated toward zero.
    head += QLatin1String(" (") + twoDigits(game.TimeLeft / 60) + QLatin1String("h:") + twoDigits(game.TimeLeft % 60) +
            QLatin1String("m)");
    return head;
}

QString GameInfo::tickerCaption(const BoardGame& game, const QLocale& locale)
{
    QString sport = game.Sport;
    // The league name is added only when League differs from Sport, ignoring case, so a sport
    // without leagues stands alone.
    if (game.League.compare(game.Sport, Qt::CaseInsensitive) != 0) {
        sport += QLatin1String(" - ") + game.LeagueName;
    }
    return captionHead(game, locale) + QLatin1String("\r\n") + sport + QLatin1String("\r\n") + game.ScheduleText;
}

QString GameInfo::boardCaption(const BoardGame& game, const QLocale& locale)
{
    // For "Other Sports" the league name takes the place of the sport.
    const QString& name = game.Sport == QLatin1String("Other Sports") ? game.LeagueName : game.Sport;
    return captionHead(game, locale) + QLatin1String(" - ") + name;
}

void GameInfo::ShowGameInfo(const BoardGame& game)
{
    // The fades pump window messages: the label may go meanwhile.
    const QPointer<ucFormattedLabel> label(gameLabel());
    if (!label) {
        return;
    }
    if (!label->Caption().isEmpty()) {
        // The old text fades out in the colour it has.
        m_labelColor = label->ForeColor();
        FadeOutLabel(m_labelColor, label);
        if (!label) {
            return;
        }
        label->setCaption(QString());
    }
    // m_labelColor holds the old text's colour at this point, so 0 gives FirstColor and any other
    // colour, even one that is not FirstColor, gives 0.
    m_labelColor = m_labelColor == 0 ? FirstColor : 0;
    label->setCaption(tickerCaption(game));
    FadeInLabel(m_labelColor, label);
}

void GameInfo::ShowGame(const BoardGame& game)
{
    const QPointer<ucFormattedLabel> label(gameLabel());
    if (!label) {
        return;
    }
    // Here the colour switches before the fade-out, so the old text fades out in the new game's
    // colour.
    m_labelColor = m_labelColor == 0 ? FirstColor : 0;
    FadeOutLabel(m_labelColor, label);
    if (!label) {
        return;
    }
    label->setCaption(QString());
    label->setCaption(boardCaption(game));
    FadeInLabel(m_labelColor, label);
}

void GameInfo::show(const BoardGame& game)
{
    if (m_kind == Kind::Ticker) {
        ShowGameInfo(game);
    } else {
        ShowGame(game);
    }
}

void GameInfo::Advance()
{
    // With no records the tag is cleared as well; a non-empty tag takes exactly one tick.
    if (m_window.records().isEmpty() || !m_timerTag.isEmpty()) {
        // A page by hand holds the advance for one tick.
        m_timerTag.clear();
        return;
    }
    if (!gameLabel()) {
        return;
    }
    // The lookup pumps: the records may have been replaced meanwhile.
    const QList<BoardGame> records = m_window.records();
    const int n = static_cast<int>(records.size());
    if (n < 1) {
        return;
    }
    // The index wraps to 1 from n, or from any larger index left after the records shrank;
    // starting from 0, the first tick shows record 1.
    m_gameIndex = m_gameIndex < n ? m_gameIndex + 1 : 1;
    show(records.at(m_gameIndex - 1));
}

void GameInfo::Page(int Action)
{
    if (Action != PreviousGame && Action != NextGame) {
        return;
    }
    if (m_window.records().isEmpty() || !gameLabel()) {
        return;
    }
    const QList<BoardGame> records = m_window.records();
    const int n = static_cast<int>(records.size());
    if (n < 1) {
        return;
    }
    if (Action == PreviousGame) {
        // Previous from 1, from 0 or from past a shrunk list goes to the last record, n.
        m_gameIndex = m_gameIndex >= 2 && m_gameIndex <= n ? m_gameIndex - 1 : n;
    } else {
        m_gameIndex = m_gameIndex < n ? m_gameIndex + 1 : 1;
    }
    // Marks a page by hand, so the next Advance leaves this game in place.
    m_timerTag = QStringLiteral("Manual");
    show(records.at(m_gameIndex - 1));
}

void GameInfo::DoubleClick(const QString& LabelTag)
{
    // Only a label whose tag refers to action 206 opens a page; any other double-click is ignored.
    if (ControlTags::referencedAction(LabelTag, m_window.moduleObjects()) != GameLabelAction) {
        return;
    }
    const QList<BoardGame> records = m_window.records();
    // Before the first game is shown the index is 0, so nothing opens.
    if (m_gameIndex < 1 || m_gameIndex > records.size()) {
        return;
    }
    ShellOpen(DK_WB + QLatin1String("?gid=") + QString::number(records.at(m_gameIndex - 1).GameNum) +
                  QLatin1String("&tck=1&gtype=1"),
              10);
}

ucFormattedLabel* GameInfo::gameLabel()
{
    // The search runs until a match is found, and the found index is cached for good; the label
    // itself is fetched anew on each call and can be null.
    if (m_infoLabelIndex == 0) {
        const QList<ModuleObject> objects = m_window.moduleObjects();
        for (const ModuleObject& object : objects) {
            Pump::pumpMessages();
            // The first object with action 206 and component 7 wins.
            if (object.Action == GameLabelAction && object.Component == 7) {
                m_infoLabelIndex = object.ControlIndex;
                break;
            }
        }
        if (m_infoLabelIndex == 0) {
            return nullptr;
        }
    }
    return m_window.label(m_infoLabelIndex);
}
