/*
 * Turns three service XML results into lists of records. parseRows finds the named result
 * container, walks its element rows and each row's child elements, and hands every element to a
 * per-type reader. Each reader matches element names without regard to case and converts their
 * text with Conversions. A false from any reader, or too many rows, empties the whole result. The
 * public parsers wrap parseRows in a catch-all, because message pumping during the walk can run
 * other code.
 */
#include "FeedParsers.h"

#include "Conversions.h"
#include "Pump.h"
#include "ResultContainer.h"
#include "XmlDocument.h"
#include "mMain.h"

namespace {

using namespace Conversions;

// Runs the rows of a result through ReadElement (record, element name, element) -> bool,
// one record carried from row to row; empty on any failure.
template <typename Record, typename ReadElement>
QList<Record> parseRows(const XmlDocument* Document, const char* resultName, ReadElement readElement)
{
    const XmlNode container = FindResultContainer(Document, QLatin1StringView(resultName));
    QList<Record> result;
    Record record;
    ServedText name;
    for (XmlNode row = container.firstChild(); !row.isNull(); row = row.nextSibling()) {
        Pump::pumpMessages();
        // Text, comments and other non-element nodes between rows are skipped.
        if (!IsElementNode(row)) {
            continue;
        }
        for (XmlNode element = row.firstChild(); !element.isNull(); element = element.nextSibling()) {
            Pump::pumpMessages();
            const QByteArrayView elementName = element.nameUtf8();
            // An element with no name is matched as empty text, so no reader recognises it.
            name.assign(elementName.isNull() ? "" : elementName.data());
            // One failing element discards every row already read.
            if (!readElement(record, name.view(), element)) {
                return {};
            }
        }
        // Checked before appending, so a result of exactly kMaxResultRows rows survives and one
        // more empties it.
        if (result.size() >= kMaxResultRows) {
            return {};
        }
        // The list stores a copy, so later rows' changes to record do not alter earlier entries.
        result.append(record);
    }
    return result;
}

// Unrecognised element names are ignored and the row goes on.
bool readMessage(MessageItem& item, QStringView name, const XmlNode& element)
{
    if (sameName(name, "MessageId")) {
        // store returns false when the number does not convert, which ends the whole parse.
        return store(toWholeNumber(element.text()), item.MessageId);
    }
    if (sameName(name, "Message")) {
        item.Message = element.text();
    } else if (sameName(name, "Title")) {
        item.Title = element.text();
    } else if (sameName(name, "Expires")) {
        // Only the date is kept; a time in the text is dropped, and a time alone gives a null
        // Expires.
        return store(toDatePart(element.text()), item.Expires);
    } else if (sameName(name, "Icon")) {
        const auto icon = toSmallWholeNumber(element.text());
        // Read as 16 bits, then limited to 0 to 255 so it fits uint8_t: "300" fails the parse.
        if (!icon || *icon < 0 || *icon > 255) {
            return false;
        }
        item.Icon = static_cast<uint8_t>(*icon);
    } else if (sameName(name, "Alert")) {
        item.Alert = toFlag(element.text());
    } else if (sameName(name, "Balloon")) {
        item.Balloon = toFlag(element.text());
    } else if (sameName(name, "URL")) {
        item.URL = element.text();
    } else if (sameName(name, "Mac")) {
        // Written to the global at once, before the parse is known to succeed.
        gMachineID = trimSpaces(element.text());
    } else if (sameName(name, "Serial")) {
        gVolumeSerial = trimSpaces(element.text());
    }
    return true;
}

bool readNews(NewsItem& item, QStringView name, const XmlNode& element)
{
    if (sameName(name, "StoryID")) {
        return store(toWholeNumber(element.text()), item.StoryID);
    }
    if (sameName(name, "Sport")) {
        item.Sport = element.text();
    } else if (sameName(name, "HeadLine")) {
        item.HeadLine = element.text();
    } else if (sameName(name, "Content")) {
        item.Content = element.text();
    } else if (sameName(name, "GameDate")) {
        // Uses toDateTime, so a time alone lands on 30 December 1899.
        return store(toDateTime(element.text()), item.GameDate);
    }
    return true;
}

bool readPromotion(PromotionItem& item, QStringView name, const XmlNode& element)
{
    if (sameName(name, "PromoID")) {
        return store(toWholeNumber(element.text()), item.PromoID);
    }
    if (sameName(name, "Title")) {
        item.Title = element.text();
    } else if (sameName(name, "URL")) {
        item.URL = element.text();
    } else if (sameName(name, "Balloon")) {
        item.Balloon = toFlag(element.text());
    } else if (sameName(name, "Alert")) {
        item.Alert = toFlag(element.text());
    } else if (sameName(name, "Icon")) {
        // Unlike a message icon, any 16-bit value is accepted here.
        return store(toSmallWholeNumber(element.text()), item.Icon);
    } else if (sameName(name, "Expires")) {
        return store(toDateTime(element.text()), item.Expires);
    }
    return true;
}

} // namespace

QList<MessageItem> ParseMessagesNew(const XmlDocument* Document)
{
    // parseRows returns an empty list for failures it detects; this catch covers exceptions as
    // well.
    try {
        return parseRows<MessageItem>(Document, "GetMessagesNewResult", readMessage);
    } catch (...) {
        // A failure inside a pumped handler must not reach the worker's callback either.
        return {};
    }
}

QList<NewsItem> ParseNewsHeadLines(const XmlDocument* Document)
{
    try {
        return parseRows<NewsItem>(Document, "GetNewsHeadLinesResult", readNews);
    } catch (...) {
        return {};
    }
}

QList<PromotionItem> ParsePromotionTitles(const XmlDocument* Document)
{
    try {
        return parseRows<PromotionItem>(Document, "getPromotionTitlesResult", readPromotion);
    } catch (...) {
        return {};
    }
}
