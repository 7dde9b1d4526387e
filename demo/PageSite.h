#pragma once

#include "Sportsbook.h"

#include <QDateTime>
#include <QMap>
#include <QString>

// The sportsbook's web pages, the ones the ticker opens at the parameter DK_WB: games ("gid"),
// news ("tabid=NewsLetter", "sid"), promotions ("tabid=Promotions", "pid"), messages ("mid"),
// the lines board and the account. Plain, small HTML.
class PageSite
{
public:
    explicit PageSite(Sportsbook& book) : m_book(book) {}

    // The page for a query (names compared ignoring case); the home page for anything else.
    QString page(const QMap<QString, QString>& query, const QDateTime& now) const;

private:
    QString gamePage(int gameNum, const QDateTime& now) const;
    QString newsPage(int storyId) const;
    QString promotionsPage(int promoId, const QDateTime& now) const;
    QString messagePage(int messageId) const;
    QString linesPage(const QDateTime& now) const;
    QString accountPage(const QString& mac) const;
    QString homePage(const QDateTime& now) const;

    Sportsbook& m_book;
};
