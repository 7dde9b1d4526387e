#pragma once

#include <QList>
#include <QString>

#include <optional>

// One term of the ticker's sports criteria: "(%Sport% = 'Football' And %League% = 'NFL')", or
// "(%Sport% = 'Soccer')" for a sport taken whole (league empty).
struct CriteriaTerm
{
    QString sport;
    QString league;
};

// Reads terms joined by " Or ". Blank text is no term at all; anything else that is not such a
// list (a stray word, an unbalanced quote, SQL of any other kind) is no value: the service faults
// on it rather than guess.
std::optional<QList<CriteriaTerm>> ParseCriteria(const QString& text);

// True when a game of that sport and league is asked for; names compare ignoring case, as the
// sportsbook's database does.
bool MatchesCriteria(const QList<CriteriaTerm>& terms, const QString& sport, const QString& league);
