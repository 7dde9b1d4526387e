#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTime>

#include <cstdint>

class XmlDocument;

// One scheduled game of a getBoard result.
struct BoardGame
{
    int32_t GameNum = 0;  // item key "G" and this number
    QDateTime GameDate;   // midnight of the game's day; null when the row has none
    QTime GameTime{0, 0}; // time of day; midnight when the row has none
    int32_t TimeLeft = 0; // minutes until the start
    QString Sport;
    QString League = QStringLiteral("0");
    QString LeagueName; // for soccer games the soccer league
    QString ScheduleText;
    QString Comments; // stored, not used
};

// One side of a line change.
struct TeamLine
{
    // Rotation number; the side's position from 1 as text when served blank or as the
    // placeholder "1246576928"; empty while no row carried one.
    QString NSS;
    QString Team;
    float Spread = 0;
    int32_t Juice = 0;
    int32_t Money = 0;
    QString Key; // the first four letters of the side's attribute names ("Away", "Home")
};

// The current lines of one game whose lines moved.
struct LineChange
{
    int32_t GameNum = 0;
    QDateTime GameDateTime; // stored, not used
    QString Sport;          // stored, not used
    QString League;         // stored, not used
    QList<TeamLine> Teams;  // in the order their keys first appeared
    float TotalPoints = 0;
    int32_t OverMoney = 0;
    int32_t UnderMoney = 0;
    // Minutes since the spread, the money line and the total moved; 500 when not given as a number.
    int16_t LastPSChange = 0;
    int16_t LastMLChange = 0;
    int16_t LastTTChange = 0;
    bool HasSpread = false;
    bool HasMoney = false;
    bool HasTotal = false;
};

// Both parsers return an empty list when there is no document, no result or a value does not
// convert. They pump window messages while they read and never throw.
QList<BoardGame> ParseBoard(const XmlDocument* Document);
// Rows repeat only what changed: every field a row does not carry keeps the previous row's value.
QList<LineChange> ParseLinesChanges(const XmlDocument* Document);

// Position (from 0) of the side whose Key equals Key in any case; a new empty side is appended
// when there is none. The caller sets the Key.
qsizetype FindOrAddTeamSlot(QList<TeamLine>& Teams, QStringView Key);
