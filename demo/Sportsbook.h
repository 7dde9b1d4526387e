#pragma once

#include "Criteria.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QString>

#include <mutex>
#include <optional>

struct TeamSide
{
    QString nss; // rotation number
    QString team;
};

// One scheduled game with its current lines. Times are local: the ticker reads served times
// without a zone.
struct DemoGame
{
    int gameNum = 0;
    QString sport;
    QString league;
    QString leagueName;
    QString soccerLeague; // soccer only
    QString schedule;
    QString comments;
    QDateTime start;
    TeamSide away;
    TeamSide home;
    float homeSpread = 0; // the away side's spread is its negative
    int awayJuice = -110;
    int homeJuice = -110;
    int awayMoney = 100;
    int homeMoney = 100;
    float total = 0;
    int overMoney = -110;
    int underMoney = -110;
    QDateTime spreadMoved;
    QDateTime moneyMoved;
    QDateTime totalMoved;
};

struct NewsStory
{
    int id = 0;
    QString sport;
    QString headLine;
    QString content;
    QDateTime gameDate;
};

struct DemoMessage
{
    int id = 0;
    QString title;
    QString message;
    QDate expires;
    int icon = 0;
    bool alert = false;
    bool balloon = false;
    QString url;
    int arrivesAfterMinutes = 0; // after the server started: new mail keeps coming in a long run
};

struct DemoPromotion
{
    int id = 0;
    QString title;
    QString url;
    QString details;
    bool balloon = false;
    bool alert = false;
    int icon = 0;
    QDateTime expires;
};

struct DemoCustomer
{
    QString firstName;
    QString lastName;
    QString email;
    QString code;
};

// The sportsbook behind the demo service: games over every sport and league of the ticker's Sports
// page, scheduled around the start time, with lines that move as time passes; news, personal
// messages and promotions. Safe to use from the server's threads.
class Sportsbook
{
public:
    Sportsbook(const QDateTime& now, quint32 seed);

    // Games not yet started that the criteria ask for, soonest first.
    QList<DemoGame> board(const QList<CriteriaTerm>& criteria, const QDateTime& now);
    // Those of them whose lines moved within the last hour.
    QList<DemoGame> lineChanges(const QList<CriteriaTerm>& criteria, const QDateTime& now);
    std::optional<DemoGame> game(int gameNum, const QDateTime& now);

    QList<NewsStory> news() const;
    std::optional<NewsStory> story(int id) const;

    // The messages that have arrived by now and that this machine has not marked read.
    QList<DemoMessage> newMessages(const QString& mac, const QDateTime& now) const;
    std::optional<DemoMessage> message(int id) const;
    QList<DemoPromotion> promotions(const QDateTime& now) const;
    std::optional<DemoPromotion> promotion(int id) const;

    void setRead(const QString& mac, int id, const QString& type);
    // The ticker sends its details under the volume serial, and opens the account page with its
    // Machine ID. The sign-up and the messages request carry both, and pair them here.
    void pairMachine(const QString& machineId, const QString& serial);
    void updateCustomer(const QString& serial, const DemoCustomer& customer);
    std::optional<DemoCustomer> customer(const QString& serial) const;
    // The details of the volume serial paired with the Machine ID.
    std::optional<DemoCustomer> customerOfMachine(const QString& machineId) const;

    // Minutes since a line moved, as the service reports them (at most 999).
    static int minutesSince(const QDateTime& moved, const QDateTime& now);

private:
    void schedule(const QDateTime& now);
    void advance(const QDateTime& now);
    void moveOneLine(DemoGame& game, const QDateTime& when);
    QList<DemoGame> selected(const QList<CriteriaTerm>& criteria, const QDateTime& now) const;

    mutable std::mutex m_mutex;
    QRandomGenerator m_random;
    QDateTime m_started;
    QDateTime m_advanced; // the lines have moved up to this time
    QList<DemoGame> m_games;
    QList<NewsStory> m_news;
    QList<DemoMessage> m_messages;
    QList<DemoPromotion> m_promotions;
    QSet<QString> m_read;                     // mac + "/" + type + id
    QHash<QString, DemoCustomer> m_customers; // by volume serial
    QHash<QString, QString> m_serials;        // Machine ID -> volume serial
};
