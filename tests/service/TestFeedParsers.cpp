/*
 * Tests the SOAP feed parsers for messages, news headlines and promotions by wrapping row XML in a
 * SoapFixtures result document and parsing it. Each helper names the result element its parser
 * expects and wraps the rows in a NewDataSet. The fixture seeds the global machine ID and volume
 * serial before each test and clears them after, because message rows can overwrite both. The
 * cases cover element-name case, Y flags, numeric ranges, dates, values carried from the previous
 * row, and one bad value emptying the whole result.
 */
#include "FeedParsers.h"

#include "SoapFixtures.h"
#include "mMain.h"

#include <gtest/gtest.h>

using SoapFixtures::resultDocument;

namespace {

QList<MessageItem> messages(const QString& rows)
{
    const XmlDocument doc = resultDocument("GetMessagesNewResult", "<NewDataSet>" + rows + "</NewDataSet>");
    return ParseMessagesNew(&doc);
}

QList<NewsItem> news(const QString& rows)
{
    const XmlDocument doc = resultDocument("GetNewsHeadLinesResult", "<NewDataSet>" + rows + "</NewDataSet>");
    return ParseNewsHeadLines(&doc);
}

QList<PromotionItem> promotions(const QString& rows)
{
    const XmlDocument doc = resultDocument("getPromotionTitlesResult", "<NewDataSet>" + rows + "</NewDataSet>");
    return ParsePromotionTitles(&doc);
}

class FeedParsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gMachineID = "AA-BB-CC-DD-EE-01";
        gVolumeSerial = "1234-5678";
    }
    void TearDown() override
    {
        gMachineID.clear();
        gVolumeSerial.clear();
    }
};

TEST_F(FeedParsers, MessagesReadEveryElementAndCarryWhatARowLacks)
{
    const auto result = messages("<Table><messageid>5</messageid><Title>Hi</Title><Message> Body </Message>"
                                 "<Expires>2024-09-30T18:00:00</Expires><Icon>2</Icon><Alert>Y</Alert>"
                                 "<Balloon>y</Balloon><URL>http://x/?m=5</URL></Table>"
                                 "<Table><MessageId>6</MessageId><Title>Second</Title><Balloon>N</Balloon></Table>"
                                 "<Table><Other>1</Other></Table>");
    // All three rows come back, and element names match whatever their case, so messageid and
    // MessageId both fill MessageId.
    ASSERT_EQ(result.size(), 3);
    const MessageItem& m = result[0];
    EXPECT_EQ(m.MessageId, 5);
    EXPECT_EQ(m.Title, "Hi");
    // The Message text keeps its surrounding spaces.
    EXPECT_EQ(m.Message, " Body ");
    // Only the date part of Expires is kept, as UTC midnight; the 18:00 is dropped.
    EXPECT_EQ(m.Expires, QDateTime(QDate(2024, 9, 30), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(m.Icon, 2);
    EXPECT_TRUE(m.Alert);
    EXPECT_TRUE(m.Balloon);
    EXPECT_EQ(m.URL, "http://x/?m=5");

    const MessageItem& next = result[1];
    EXPECT_EQ(next.MessageId, 6);
    EXPECT_EQ(next.Title, "Second");
    // Message, Alert and URL are missing from the second row and keep the first row's values,
    // while its own Balloon N overrides.
    EXPECT_EQ(next.Message, " Body ");
    EXPECT_TRUE(next.Alert);
    EXPECT_FALSE(next.Balloon);
    EXPECT_EQ(next.URL, "http://x/?m=5");

    // A row with no known element repeats the record before it.
    EXPECT_EQ(result[2].MessageId, 6);
    EXPECT_EQ(result[2].Title, "Second");
}

TEST_F(FeedParsers, FlagsAreYInEitherCase)
{
    // Only exactly Y or y counts as true, and both parsers agree. Text is not trimmed, so padded Y
    // and Yes are false. Rows named T parse like Table, so the row element's name does not matter.
    const std::pair<const char*, bool> cases[] = {{"Y", true},  {"y", true}, {"Yes", false},
                                                  {"N", false}, {"", false}, {" Y ", false}};
    for (const auto& [text, expected] : cases) {
        const auto m = messages(QStringLiteral("<T><Alert>%1</Alert><Balloon>%1</Balloon></T>").arg(text));
        const auto p = promotions(QStringLiteral("<T><Alert>%1</Alert><Balloon>%1</Balloon></T>").arg(text));
        ASSERT_EQ(m.size(), 1);
        ASSERT_EQ(p.size(), 1);
        EXPECT_EQ(m[0].Alert, expected) << text;
        EXPECT_EQ(m[0].Balloon, expected) << text;
        EXPECT_EQ(p[0].Alert, expected) << text;
        EXPECT_EQ(p[0].Balloon, expected) << text;
    }
}

TEST_F(FeedParsers, MessageIconMustLieIn0To255WhileAPromotionTakesAnySmallNumber)
{
    struct Case
    {
        const char* icon;
        std::optional<int> message;
        std::optional<int> promotion;
    };
    // 3.5 is rounded to 4 for both parsers. 300 and -1 pass only as a promotion's icon, 40000
    // passes neither, and empty or non-numeric text fails both. An expected size of 0 means the
    // row was rejected, which empties the result.
    const Case cases[] = {
        {"0", 0, 0},    {"255", 255, 255}, {"3.5", 4, 4}, {"300", {}, 300},
        {"-1", {}, -1}, {"40000", {}, {}}, {"", {}, {}},  {"x", {}, {}},
    };
    for (const Case& c : cases) {
        const QString row = QStringLiteral("<T><Icon>%1</Icon></T>").arg(QLatin1String(c.icon));
        const auto m = messages(row);
        const auto p = promotions(row);
        ASSERT_EQ(m.size(), c.message ? 1 : 0) << c.icon;
        ASSERT_EQ(p.size(), c.promotion ? 1 : 0) << c.icon;
        if (c.message) {
            EXPECT_EQ(m[0].Icon, *c.message) << c.icon;
        }
        if (c.promotion) {
            EXPECT_EQ(p[0].Icon, *c.promotion) << c.icon;
        }
    }
}

TEST_F(FeedParsers, MacAndSerialReplaceTheProgramStateAndStayAfterALaterFailure)
{
    // Mac and SERIAL are trimmed and written to the globals while parsing.
    const auto ok =
        messages("<T><MessageId>1</MessageId><Mac>  00-11-22-33-44-55 </Mac><SERIAL> ABCD-0001 </SERIAL></T>");
    ASSERT_EQ(ok.size(), 1);
    EXPECT_EQ(gMachineID, "00-11-22-33-44-55");
    EXPECT_EQ(gVolumeSerial, "ABCD-0001");

    // The second batch sets both globals from its first two rows, then fails on that second row's
    // Icon 300. The third row's Mac is never reached, and the result is empty while the globals
    // keep what was written.
    const auto failed = messages("<T><mac>66-77-88-99-AA-BB</mac></T><T><Serial>FFFF-0002</Serial><Icon>300</Icon></T>"
                                 "<T><Mac>never-read</Mac></T>");
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(gMachineID, "66-77-88-99-AA-BB");
    EXPECT_EQ(gVolumeSerial, "FFFF-0002");
}

TEST_F(FeedParsers, AMessageValueThatDoesNotConvertEmptiesTheResult)
{
    // Each bad row follows a valid one, yet the result is empty. The bad rows are: a text that is
    // not a number, an empty ID, a day that does not exist, and an icon one past 255.
    const char* const rows[] = {
        "<T><MessageId>abc</MessageId></T>",
        "<T><MessageId></MessageId></T>",
        "<T><Expires>2024-02-30</Expires></T>",
        "<T><Icon>256</Icon></T>",
    };
    for (const char* row : rows) {
        EXPECT_TRUE(messages(QStringLiteral("<T><MessageId>1</MessageId></T>") + QLatin1String(row)).isEmpty()) << row;
    }
    // An empty date is the zero date, not a failure.
    const auto noExpiry = messages("<T><MessageId>1</MessageId><Expires/></T>");
    ASSERT_EQ(noExpiry.size(), 1);
    EXPECT_TRUE(noExpiry[0].Expires.isNull());
}

TEST_F(FeedParsers, NewsRowsAreKeptEvenWithTheSameStory)
{
    const auto result = news("<Table><StoryID>9</StoryID><Sport>Golf</Sport><headline>Par</headline>"
                             "<Content>Long</Content><GameDate>9/14/2024 7:30 PM</GameDate></Table>"
                             "<Table><StoryID>9</StoryID><HeadLine>Again</HeadLine></Table>");
    // Both rows survive despite the same StoryID, and the second keeps the first row's Sport.
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].StoryID, 9);
    EXPECT_EQ(result[0].Sport, "Golf");
    EXPECT_EQ(result[0].HeadLine, "Par");
    EXPECT_EQ(result[0].Content, "Long");
    // GameDate is read in a month/day/year form with a 12-hour clock, as UTC, so 7:30 PM becomes
    // 19:30.
    EXPECT_EQ(result[0].GameDate, QDateTime(QDate(2024, 9, 14), QTime(19, 30), Qt::UTC));
    EXPECT_EQ(result[1].StoryID, 9);
    EXPECT_EQ(result[1].HeadLine, "Again");
    EXPECT_EQ(result[1].Sport, "Golf");
    // One unconvertible StoryID or GameDate empties the news result, just as for messages.
    EXPECT_TRUE(news("<T><StoryID>1.5e20</StoryID></T>").isEmpty());
    EXPECT_TRUE(news("<T><GameDate>soon</GameDate></T>").isEmpty());
}

TEST_F(FeedParsers, PromotionsCarryTheAddressOfThePreviousRow)
{
    const auto result = promotions("<T><PromoID>3</PromoID><Title>Bonus</Title><URL>http://p/%PromoID%</URL>"
                                   "<Expires>2024-10-01T23:59:00</Expires><Icon>1</Icon></T>"
                                   "<T><PromoID>4</PromoID><Title>Other</Title></T>");
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].PromoID, 3);
    EXPECT_EQ(result[0].Expires, QDateTime(QDate(2024, 10, 1), QTime(23, 59), Qt::UTC));
    EXPECT_EQ(result[1].PromoID, 4);
    EXPECT_EQ(result[1].Title, "Other");
    // URL and Icon carry over from the previous row, and the %PromoID% in the URL is kept as
    // written, not filled in.
    EXPECT_EQ(result[1].URL, "http://p/%PromoID%");
    EXPECT_EQ(result[1].Icon, 1);
    // A promotion ID that is not a number, or a date with month 13, empties the result.
    EXPECT_TRUE(promotions("<T><PromoID>x</PromoID></T>").isEmpty());
    EXPECT_TRUE(promotions("<T><Expires>13/13/2024</Expires></T>").isEmpty());
}

} // namespace
