/*
 * Tests the Conversions helpers that turn served text into whole numbers, floats, dates, truth
 * values and flags. Most tests are case tables, where an empty optional means the text is
 * rejected. The tables establish several rules: whole numbers round halves to even before the
 * range check; floats ignore the locale; dates come in ISO or US month/day form with their
 * wall-clock time kept in any zone; setting numbers read a leading number.
 */
#include "Conversions.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace Conversions;

namespace {

TEST(Conversions, WholeNumbersRoundHalvesToEvenAndRejectWhatIsNoNumber)
{
    struct Case
    {
        const char16_t* text;
        std::optional<int32_t> whole;
        std::optional<int16_t> small;
    };
    // Halves round to even (12.5 gives 12, 13.5 gives 14), and the range is checked after
    // rounding. So 32767.5 becomes 32768, which is too big for the small form, while -32768.5
    // becomes -32768, which fits. 2147483647.5 becomes 2147483648, which no longer fits 32 bits.
    // Outer whitespace is trimmed, but a space inside, commas, hex and full-width digits are
    // rejected.
    const Case cases[] = {
        {u"12", 12, 12},
        {u"  12  ", 12, 12},
        {u"\t12\r\n", 12, 12},
        {u"+7", 7, 7},
        {u"-7", -7, -7},
        {u"12.5", 12, 12},
        {u"13.5", 14, 14},
        {u"7.5", 8, 8},
        {u"6.5", 6, 6},
        {u"0.5", 0, 0},
        {u"-0.5", 0, 0},
        {u"-2.5", -2, -2},
        {u"-3.5", -4, -4},
        {u"2.5000001", 3, 3},
        {u"2.4999999", 2, 2},
        {u"0.05", 0, 0},
        {u".5", 0, 0},
        {u".51", 1, 1},
        {u"5.", 5, 5},
        {u"007", 7, 7},
        {u"1e3", 1000, 1000},
        {u"1.25E1", 12, 12},
        {u"125e-1", 12, 12},
        {u"1e-400", 0, 0},
        {u"32767", 32767, 32767},
        {u"32767.5", 32768, std::nullopt},
        {u"32768", 32768, std::nullopt},
        {u"-32768", -32768, -32768},
        {u"-32768.5", -32768, -32768},
        {u"-32769", -32769, std::nullopt},
        {u"40000", 40000, std::nullopt},
        {u"2147483647", 2147483647, std::nullopt},
        {u"2147483646.5", 2147483646, std::nullopt},
        {u"2147483647.5", std::nullopt, std::nullopt},
        {u"2147483648", std::nullopt, std::nullopt},
        {u"-2147483648", INT32_MIN, std::nullopt},
        {u"-2147483649", std::nullopt, std::nullopt},
        {u"99999999999999999999", std::nullopt, std::nullopt},
        {u"1e400", std::nullopt, std::nullopt},
        {u"", std::nullopt, std::nullopt},
        {u"   ", std::nullopt, std::nullopt},
        {u"abc", std::nullopt, std::nullopt},
        {u"12abc", std::nullopt, std::nullopt},
        {u"1,000", std::nullopt, std::nullopt},
        {u"12,5", std::nullopt, std::nullopt},
        {u"1 000", std::nullopt, std::nullopt},
        {u"- 5", std::nullopt, std::nullopt},
        {u".", std::nullopt, std::nullopt},
        {u"-", std::nullopt, std::nullopt},
        {u"1e", std::nullopt, std::nullopt},
        {u"0x10", std::nullopt, std::nullopt},
        {u"\uFF11\uFF12", std::nullopt, std::nullopt}, // full-width digits
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(toWholeNumber(text), c.whole) << text.toStdString();
        EXPECT_EQ(toSmallWholeNumber(text), c.small) << text.toStdString();
    }
}

TEST(Conversions, SinglesUseThePointWhateverTheLocale)
{
    // A German default locale uses a decimal comma, so a parse that followed the locale would
    // accept "1,5". Only EXPECT is used below, so the reset to the C locale is always reached.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        const char16_t* text;
        std::optional<float> value;
    };
    // 1e-50 underflows to 0 and is accepted, while 1e39 is beyond the float range; nan and inf are
    // rejected.
    const Case cases[] = {
        {u"1.5", 1.5f},         {u" -3.25 ", -3.25f},   {u"2", 2.0f},
        {u"0.1", 0.1f},         {u"1e3", 1000.0f},      {u"-.5", -0.5f},
        {u"3.4e38", 3.4e38f},   {u"1e-50", 0.0f},       {u"1e39", std::nullopt},
        {u"1,5", std::nullopt}, {u"", std::nullopt},    {u"abc", std::nullopt},
        {u"nan", std::nullopt}, {u"inf", std::nullopt}, {u"1.5.2", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(toSingle(text), c.value) << text.toStdString();
    }
    QLocale::setDefault(QLocale::c());
}

TEST(Conversions, DateTextsInIsoAndUsFormWithTAsSpace)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        QDate date;
        QTime time;
    };
    const QDate day(2024, 9, 14);
    // Empty text is accepted as a null date at midnight, and a time alone has a null date. 12 AM
    // is midnight and 12:10 PM stays 12:10. 13:00 PM, 0:30 AM, two-digit years, day-first dates,
    // zone offsets and fractions of a second are all rejected.
    const Case cases[] = {
        {u"2024-09-14 19:30:00", true, day, QTime(19, 30)},
        {u"2024-09-14T19:30:00", true, day, QTime(19, 30)},
        {u"2024-09-14t19:30", true, day, QTime(19, 30)},
        {u" 2024-9-4  07:05:09 ", true, QDate(2024, 9, 4), QTime(7, 5, 9)},
        {u"2024-09-14", true, day, QTime(0, 0)},
        {u"9/14/2024 7:30 PM", true, day, QTime(19, 30)},
        {u"09/14/2024 7:30:15pm", true, day, QTime(19, 30, 15)},
        {u"9/14/2024 12:00 AM", true, day, QTime(0, 0)},
        {u"9/14/2024 12:10 PM", true, day, QTime(12, 10)},
        {u"9/14/2024", true, day, QTime(0, 0)},
        {u"2/29/2024", true, QDate(2024, 2, 29), QTime(0, 0)},
        {u"19:30", true, QDate(), QTime(19, 30)},
        {u"7:30 am", true, QDate(), QTime(7, 30)},
        {u"", true, QDate(), QTime(0, 0)},
        {u"   ", true, QDate(), QTime(0, 0)},
        {u"2024-02-30", false, {}, {}},
        {u"2/29/2023", false, {}, {}},
        {u"13/1/2024", false, {}, {}},
        {u"14/9/2024", false, {}, {}},
        {u"9/14/24", false, {}, {}},
        {u"2024-09-14 24:00", false, {}, {}},
        {u"2024-09-14 19:60", false, {}, {}},
        {u"2024-09-14 19:3", false, {}, {}},
        {u"13:00 PM", false, {}, {}},
        {u"0:30 AM", false, {}, {}},
        {u"7:30 XM", false, {}, {}},
        {u"2024-09-1419:30", false, {}, {}},
        {u"2024-09-14 19:30:00-04:00", false, {}, {}},
        {u"2024-09-14 19:30:00.123", false, {}, {}},
        {u"14.09.2024", false, {}, {}},
        {u"Today", false, {}, {}},
        {u"12", false, {}, {}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto parts = toDateText(text);
        ASSERT_EQ(parts.has_value(), c.ok) << text.toStdString();
        // toDateTime must accept exactly the texts that toDateText accepts.
        EXPECT_EQ(toDateTime(text).has_value(), c.ok) << text.toStdString();
        if (parts) {
            EXPECT_EQ(parts->date, c.date) << text.toStdString();
            EXPECT_EQ(parts->time, c.time) << text.toStdString();
        }
    }
}

TEST(Conversions, DatePartsAndTheZeroDate)
{
    const QString full = QStringLiteral("2024-09-14T19:30:00");
    EXPECT_EQ(toDateTime(full), QDateTime(QDate(2024, 9, 14), QTime(19, 30), Qt::UTC));
    EXPECT_EQ(toDatePart(full), QDateTime(QDate(2024, 9, 14), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(toTimePart(full), QTime(19, 30));

    // No date: the zero date, or its day for a time alone; no time: midnight.
    EXPECT_TRUE(toDateTime(u"")->isNull());
    EXPECT_TRUE(toDatePart(u"19:30")->isNull());
    // A time alone lands on 1899-12-30, and empty text gives a null date-time.
    EXPECT_EQ(toDateTime(u"19:30"), QDateTime(QDate(1899, 12, 30), QTime(19, 30), Qt::UTC));
    EXPECT_EQ(toTimePart(u"2024-09-14"), QTime(0, 0));
    EXPECT_FALSE(toDatePart(u"2024-13-01").has_value());
    EXPECT_FALSE(toTimePart(u"25:00").has_value());
}

// Served dates are wall-clock values with no zone: one that the local clock skips (a change to
// summer time) must still come out as served, whatever zone the machine is in.
TEST(Conversions, DatesKeepTheirWallClockInEveryTimeZone)
{
    // Saved so the zone can be restored after the test; isNull tells an unset TZ from an empty
    // one.
    const QByteArray savedZone = qgetenv("TZ");
    struct Case
    {
        const char* zone;
        const char16_t* text;
        QDate date;
        QTime time;
    };
    const Case cases[] = {
        {"America/New_York", u"2024-03-10T02:30:00", QDate(2024, 3, 10), QTime(2, 30)},
        {"Europe/Berlin", u"3/31/2024 2:15 AM", QDate(2024, 3, 31), QTime(2, 15)},
        {"America/Santiago", u"2024-09-08T00:00:00", QDate(2024, 9, 8), QTime(0, 0)},
        {"America/Santiago", u"2024-09-08 00:30", QDate(2024, 9, 8), QTime(0, 30)},
        {"UTC", u"2024-03-10T02:30:00", QDate(2024, 3, 10), QTime(2, 30)},
    };
    for (const Case& c : cases) {
        qputenv("TZ", c.zone);
        // tzset makes the C library reread TZ, so the local-time rules change before each parse.
        tzset();
        const QString text = QString::fromUtf16(c.text);
        // Labels each failure with the zone and text being tried.
        SCOPED_TRACE(std::string(c.zone) + " " + text.toStdString());
        const auto dateTime = toDateTime(text);
        ASSERT_TRUE(dateTime.has_value());
        EXPECT_TRUE(dateTime->isValid());
        EXPECT_EQ(dateTime->date(), c.date);
        EXPECT_EQ(dateTime->time(), c.time);
        const auto datePart = toDatePart(text);
        ASSERT_TRUE(datePart.has_value());
        EXPECT_TRUE(datePart->isValid());
        EXPECT_EQ(datePart->date(), c.date);
        EXPECT_EQ(datePart->time(), QTime(0, 0));
    }
    if (savedZone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", savedZone);
    }
    tzset();
}

TEST(Conversions, TruthValues)
{
    // Any nonzero number is true, -2.5 included; true and false match in any case with spaces
    // around; other words are rejected.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"0", false}, {"1", true},           {"-2.5", true},     {"true", true},       {" FALSE ", false},
        {"3", true},  {"yes", std::nullopt}, {"", std::nullopt}, {"1x", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(truthValue(text), value) << text;
    }
}

TEST(Conversions, SettingNumbersReadTheLeadingNumber)
{
    // Every reader of a numeric setting (time-out, sound, line speeds, the sound button) agrees.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"7.5", 8},
        {"2.5", 2},
        {"1.2", 1},
        {" 1 0", 10},
        {"12abc", 12},
        {"-0.4", 0},
        {"1e1", 10},
        {"+1", 1},
        {"1e", 1},
        {".5", 0},
        {"99999", 99999},
        {"3e9", std::nullopt},
        {"-2147483648", -2147483648LL},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(settingNumber(QString::fromLatin1(text)), value) << text;
    }
    // heldInSmall clamps to the 16-bit range: 99999 becomes 32767 and -99999 becomes -32768.
    EXPECT_EQ(heldInSmall(99999), 32767);
    EXPECT_EQ(heldInSmall(-99999), -32768);
}

TEST(Conversions, FlagsAndSpaceTrimming)
{
    // Only a single Y in either case counts as set; a leading space or a longer word does not.
    const std::pair<const char16_t*, bool> flags[] = {
        {u"Y", true}, {u"y", true}, {u"Yes", false}, {u"N", false}, {u"", false}, {u" Y", false},
    };
    for (const auto& [text, expected] : flags) {
        EXPECT_EQ(toFlag(QString::fromUtf16(text)), expected) << QString::fromUtf16(text).toStdString();
    }
    EXPECT_EQ(trimSpaces(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(trimSpaces(QStringLiteral("   ")), QString());
    // Only spaces are trimmed, so tabs stay; all spaces give an empty string.
    EXPECT_EQ(trimSpaces(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));
}

} // namespace
