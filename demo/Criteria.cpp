/*
 * Parses filter text made of (%Sport% = '…' [And %League% = '…']) groups joined by Or into a list
 * of terms, and tests a sport and league against those terms. A caller parses once with
 * ParseCriteria and then calls MatchesCriteria for each item.
 */
#include "Criteria.h"

#include <QRegularExpression>

std::optional<QList<CriteriaTerm>> ParseCriteria(const QString& text)
{
    // \G ties each match to the position at, so terms must follow each other with nothing between
    // them, and each must end in Or or the end of the text; "(%Sport%='Golf') Or (%Sport%='Tennis'
    // And %League%='Open')" gives two terms, the first with an empty league.
    static const QRegularExpression term(
        QStringLiteral(R"(\G\s*\(\s*%Sport%\s*=\s*'([^']*)'\s*(?:And\s+%League%\s*=\s*'([^']*)'\s*)?\)\s*(Or\b|$))"),
        QRegularExpression::CaseInsensitiveOption);
    QList<CriteriaTerm> terms;
    // Blank text gives no terms, and MatchesCriteria then matches nothing.
    if (text.trimmed().isEmpty()) {
        return terms;
    }
    qsizetype at = 0;
    bool more = true;
    while (more) {
        const QRegularExpressionMatch match = term.match(text, at);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        terms.append({match.captured(1), match.captured(2)});
        at = match.capturedEnd();
        // An Or needs another term after it, so text ending in Or fails the next match and gives
        // nullopt.
        more = !match.captured(3).isEmpty();
    }
    return terms;
}

// True when some term names the sport, ignoring case, and either has no league or names this one.
bool MatchesCriteria(const QList<CriteriaTerm>& terms, const QString& sport, const QString& league)
{
    for (const CriteriaTerm& t : terms) {
        if (t.sport.compare(sport, Qt::CaseInsensitive) == 0 &&
            (t.league.isEmpty() || t.league.compare(league, Qt::CaseInsensitive) == 0)) {
            return true;
        }
    }
    return false;
}
