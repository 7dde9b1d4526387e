#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

class XmlDocument;

// One personal message of a getMessagesNew result.
struct MessageItem
{
    int32_t MessageId = 0; // item key "M" and this number
    QString Title;
    QString Message;
    QDateTime Expires; // midnight of the day; stored, not used
    uint8_t Icon = 0;  // tray balloon icon
    bool Alert = false;
    bool Balloon = false;
    QString URL; // page to open when the alert is answered; empty when none
};

// One headline of a getNewsHeadLines result.
struct NewsItem
{
    int32_t StoryID = 0; // item key "S" and this number
    QString Sport;
    QString HeadLine;
    QString Content;    // stored, not used
    QDateTime GameDate; // stored, not used
};

// One promotion of a getPromotionTitles result.
struct PromotionItem
{
    int32_t PromoID = 0; // item key "P" and this number
    QString Title;
    QDateTime Expires; // stored, not used
    bool Balloon = false;
    bool Alert = false;
    int16_t Icon = 0;
    QString URL; // may hold placeholders
};

// The three parsers return an empty list when there is no document, no result or a value does
// not convert. One record is carried from row to row and never cleared, so a row repeats every
// element it lacks from the row before. They pump window messages while they read and never throw.

// Also replaces gMachineID and gVolumeSerial at once with the trimmed text of "Mac" and "Serial"
// elements; a replacement stays when the parse fails later.
QList<MessageItem> ParseMessagesNew(const XmlDocument* Document);
QList<NewsItem> ParseNewsHeadLines(const XmlDocument* Document);
QList<PromotionItem> ParsePromotionTitles(const XmlDocument* Document);
