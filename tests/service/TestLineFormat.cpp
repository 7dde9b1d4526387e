/*
 * Checks the text the line formatters give for money lines, spreads and half-point totals, and how
 * ReplacePlaceholders expands %…% markers from the globals it reads. The placeholder test sets
 * every global first, since the expected strings depend on them.
 */
#include "LineFormat.h"
#include "mMain.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Single character that stands in for a .5 fraction, as the 3.5 and 44.5 cases show.
const QString half = QString(QChar(0x00BD));

TEST(LineFormat, MoneyLines)
{
    // Only 100 becomes Ev; other positive values gain a plus sign, while zero and negatives print
    // plain.
    const std::pair<int32_t, QString> cases[] = {
        {100, "Ev"}, {150, "+150"}, {1, "+1"}, {0, "0"}, {-110, "-110"}, {-100, "-100"}, {99, "+99"}, {101, "+101"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(FormatMoneyLine(value), expected) << value;
    }
}

TEST(LineFormat, SpreadsAndTotalsWithHalvesWhateverTheLocale)
{
    // A decimal comma in the default locale must not reach the marquee.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Zero of either sign reads pk. A .5 fraction becomes the half sign, and other fractions such
    // as 2.25 keep a decimal point despite the German default.
    const std::pair<float, QString> spreads[] = {
        {0.0f, "pk"},        {-0.0f, "pk"},          {3.5f, "+3" + half}, {-7.0f, "-7"},
        {0.5f, "+0" + half}, {-10.5f, "-10" + half}, {2.25f, "+2.25"},    {0.1f, "+0.1"},
    };
    for (const auto& [value, expected] : spreads) {
        EXPECT_EQ(FormatSpread(value), expected) << value;
    }
    // Totals carry no plus sign, and 1234567 prints whole, without grouping.
    const std::pair<float, QString> totals[] = {
        {44.5f, "44" + half}, {44.0f, "44"}, {0.0f, "0"}, {-0.0f, "0"}, {-0.5f, "-0" + half}, {1234567.0f, "1234567"},
    };
    for (const auto& [value, expected] : totals) {
        EXPECT_EQ(FormatHalfPoints(value), expected) << value;
    }
    // Restores the default so later tests format in the C locale.
    QLocale::setDefault(QLocale::c());
}

TEST(LineFormat, ReplacePlaceholdersExpandsEveryMarkerInOrder)
{
    gFootballCriteria = "(%Sport% = 'Football' And %League% = 'NFL')";
    gOtherCriteria = "";
    gServerDomain = "odds.example:8080";
    gPromoCode = "SUMMER";
    gMachineID = "0A-1B-2C-3D-4E-5F";
    gStoryID = 0;
    gPromoID = 42;
    // Both %Code% and %code% take the promo code, and a marker with no replacement, like %Sport%
    // here, is left as it stands.
    const std::pair<QString, QString> cases[] = {
        {"http://x/page.asp?m=%mac%", "http://x/page.asp?m=0A-1B-2C-3D-4E-5F"},
        {"http://x/p?a=%All%", "http://x/p?a= Or (%Sport% = 'Football' And %League% = 'NFL')"},
        {"http://%DOMAIN%/p?s=%StoryID%&p=%PromoID%&c=%Code%&c2=%code%",
         "http://odds.example:8080/p?s=0&p=42&c=SUMMER&c2=SUMMER"},
        {"http://x/p?l=%Leagues%&s=%Season%", "http://x/p?l=&s=(%Sport% = 'Football' And %League% = 'NFL')"},
        {"http://x/plain.asp?q=%Sport%", "http://x/plain.asp?q=%Sport%"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ReplacePlaceholders(text), expected) << text.toStdString();
    }
    // Each replacement works on the result of the one before: a criteria value carrying a later
    // marker has it expanded too.
    gFootballCriteria = "%Code%";
    EXPECT_EQ(ReplacePlaceholders("%Season%"), "SUMMER");
}

} // namespace
