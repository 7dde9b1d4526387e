/*
 * Tests the criteria text the ticker sends. ParseCriteria must turn each bracketed sport term,
 * with or without a league, into a CriteriaTerm and give no value for anything else, and
 * MatchesCriteria must select games by those terms.
 */
#include "Criteria.h"

#include <gtest/gtest.h>

namespace {

// One parse case: valid says whether a value is expected, and terms lists the sport and league
// pairs in order, with an empty league where only a sport is named.
struct Case
{
    const char* text;
    bool valid;
    QList<CriteriaTerm> terms;
};

TEST(Criteria, ReadsTheTickersTermsAndRefusesAnythingElse)
{
    // Blank text is valid with no terms, and keywords and field names match in any letter case. A
    // dangling or leading Or, two terms with no Or between them, a stray quote, and trailing text
    // that is no term are all refused.
    const Case cases[] = {
        {"", true, {}},
        {"   ", true, {}},
        {"(%Sport% = 'Football' And %League% = 'NFL')", true, {{"Football", "NFL"}}},
        {"(%Sport% = 'Soccer')", true, {{"Soccer", ""}}},
        {"(%Sport% = 'Other Sports') Or (%Sport% = 'Football' And %League% = 'NFL Europe')",
         true,
         {{"Other Sports", ""}, {"Football", "NFL Europe"}}},
        {"(%sport% = 'Hockey' and %LEAGUE% = 'NCAA') OR (%Sport%='Baseball')",
         true,
         {{"Hockey", "NCAA"}, {"Baseball", ""}}},
        {"(%Sport% = 'Soccer') Or", false, {}},
        {"Or (%Sport% = 'Soccer')", false, {}},
        {"(%Sport% = 'Soccer') (%Sport% = 'Hockey')", false, {}},
        {"(%Sport% = 'Soccer'; DROP TABLE Games)", false, {}},
        {"(%Sport% = 'Soc'cer')", false, {}},
        {"(%Sport% = 'Soccer') Or 1=1", false, {}},
    };
    for (const Case& c : cases) {
        // Labels any failure with its input text, since every case runs inside one test.
        SCOPED_TRACE(c.text);
        const std::optional<QList<CriteriaTerm>> terms = ParseCriteria(QString::fromUtf8(c.text));
        ASSERT_EQ(terms.has_value(), c.valid);
        if (!terms) {
            continue;
        }
        ASSERT_EQ(terms->size(), c.terms.size());
        for (qsizetype i = 0; i < terms->size(); ++i) {
            EXPECT_EQ(terms->at(i).sport, c.terms.at(i).sport);
            EXPECT_EQ(terms->at(i).league, c.terms.at(i).league);
        }
    }
}

TEST(Criteria, ASportWithoutLeagueTakesEveryLeagueAndNamesIgnoreCase)
{
    const QList<CriteriaTerm> terms = {{"Soccer", ""}, {"Football", "NFL"}};
    // Soccer has an empty league, so it matches EPL, and the lower-case sport still matches; an
    // empty term list matches nothing.
    EXPECT_TRUE(MatchesCriteria(terms, "soccer", "EPL"));
    EXPECT_TRUE(MatchesCriteria(terms, "Football", "nfl"));
    EXPECT_FALSE(MatchesCriteria(terms, "Football", "NCAA"));
    EXPECT_FALSE(MatchesCriteria({}, "Football", "NFL"));
}

} // namespace
