// Betting-line numbers of any bit pattern, and placeholder expansion with program state taken
// from the input.
#include "FuzzInput.h"
#include "LineFormat.h"
#include "mMain.h"

#include <cstring>

namespace {

float floatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QString money = FormatMoneyLine(int32_t(in.u32()));
    fuzzCheck(!money.isEmpty() && money.size() <= 11, "a money line is a short number");
    const QString spread = FormatSpread(floatOf(in.u32()));
    fuzzCheck(!spread.isEmpty() && spread.size() <= 16, "a spread is a short number");
    const QString half = FormatHalfPoints(floatOf(in.u32()));
    fuzzCheck(!half.isEmpty() && half.size() <= 16, "a total is a short number");

    gStoryID = int32_t(in.u32());
    gPromoID = int32_t(in.u32());
    gFootballCriteria = QString::fromUtf8(in.line());
    gOtherCriteria = QString::fromUtf8(in.line());
    gServerDomain = QString::fromUtf8(in.line());
    gPromoCode = QString::fromUtf8(in.line());
    gMachineID = QString::fromUtf8(in.line());
    const QString text = QString::fromUtf8(in.rest());
    const QString result = ReplacePlaceholders(text);
    // Eight passes, each replacing markers of at least 5 characters by a value: the result is
    // bounded by the text and the values, never by anything else.
    qsizetype longest = 11;
    for (const QString* v : {&gFootballCriteria, &gOtherCriteria, &gServerDomain, &gPromoCode, &gMachineID})
        longest = std::max(longest, v->size());
    longest += gFootballCriteria.size() + gOtherCriteria.size() + 4;
    double bound = double(text.size());
    for (int pass = 0; pass < 8; ++pass)
        bound = bound * std::max(1.0, double(longest) / 5.0) + 1;
    fuzzCheck(double(result.size()) <= bound, "expansion is bounded by its inputs");
    if (!text.contains(u'%'))
        fuzzCheck(result == text, "text without markers stays as it is");
    return 0;
}
