/*
 * Reads served text into numbers, dates and times with one fixed grammar that does not depend on
 * locale. Numbers are first reduced by scanNumber to a Decimal (sign, significant digits, point
 * position). toInteger rounds that Decimal to an integer type, after a shortcut through
 * plainInteger for short plain integers. toSingle rebuilds a canonical string from it for
 * std::from_chars. Date texts are read by DateScanner, a cursor over a trimmed view driven by
 * toDateText, and toDateTime, toDatePart and toTimePart all derive from its DateText. Setting
 * values use looser readers that go through QLocale's C locale.
 */
#include "Conversions.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Conversions {
namespace {

// Accepts only ASCII 0 to 9, so digits of other scripts fail and unicode() - '0' is always 0 to 9.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A number as 0.<digits> x 10^pointPos, digits without leading or trailing zeros (none for 0).
struct Decimal
{
    bool negative = false;
    std::string digits;
    int64_t pointPos = 0;
};

// Example: "-12.50e1" gives all "1250", intDigits 2 and exponent 1, so digits "125" and pointPos 3
// (0.125 x 10^3 = 125). "0.05" gives all "005", so digits "5" and pointPos 1 - 2 = -1. ".5" and
// "5." are accepted; "e3" and "1e" are not.
std::optional<Decimal> scanNumber(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    Decimal d;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    // Integer and fraction digits go into one string; intDigits remembers where the point stood.
    std::string all;
    int64_t intDigits = 0;
    while (i < n && isDigit(text[i])) {
        all.push_back(static_cast<char>(text[i].unicode()));
        ++intDigits;
        ++i;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            all.push_back(static_cast<char>(text[i].unicode()));
            ++i;
        }
    }
    // A sign or a point with no digit at all is not a number.
    if (all.empty()) {
        return std::nullopt;
    }
    int64_t exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        // An exponent marker must be followed by at least one digit.
        if (i >= n || !isDigit(text[i])) {
            return std::nullopt;
        }
        while (i < n && isDigit(text[i])) {
            // Saturate: anything this large over- or underflows every target anyway.
            if (exponent < 1'000'000) {
                exponent = exponent * 10 + (text[i].unicode() - u'0');
            }
            ++i;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    // Any character left over fails; blanks around the number were already trimmed.
    if (i != n) {
        return std::nullopt;
    }
    const auto first = all.find_first_not_of('0');
    // All zeros leaves digits empty but keeps the sign, so "-0" reaches toSingle as negative zero.
    if (first == std::string::npos) {
        return d; // zero
    }
    const auto last = all.find_last_not_of('0');
    d.digits = all.substr(first, last - first + 1);
    // Leading zeros move the point left: each one skipped lowers pointPos by one.
    d.pointPos = intDigits - static_cast<int64_t>(first) + exponent;
    return d;
}

// A sign and at most nine digits, nothing else: most served numbers. Read directly, to the value
// the full grammar gives them.
std::optional<int64_t> plainInteger(QStringView text)
{
    // No trimming here, so " 5" falls through to scanNumber; nine digits at most can never exceed
    // 999,999,999, which fits both int64 and int32.
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        ++i;
    }
    // Empty text, a lone sign, or ten or more digits go to the full grammar instead.
    if (i == text.size() || text.size() - i > 9) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

template <typename Int>
std::optional<Int> toInteger(QStringView text)
{
    if (const auto plain = plainInteger(text)) {
        // The shortcut still checks the target range: for int16_t, "40000" fails.
        if (*plain < std::numeric_limits<Int>::min() || *plain > std::numeric_limits<Int>::max()) {
            return std::nullopt;
        }
        return Int(*plain);
    }
    const auto d = scanNumber(text);
    if (!d) {
        return std::nullopt;
    }
    if (d->digits.empty()) {
        return Int(0);
    }
    // A point position above 10 means at least eleven integer digits, beyond any 32-bit value; up
    // to ten digits cannot overflow the uint64_t below.
    if (d->pointPos > 10) {
        return std::nullopt;
    }
    const auto len = static_cast<int64_t>(d->digits.size());
    uint64_t whole = 0;
    // Digits past the end count as zeros: "1e3" has digits "1" and pointPos 4, giving 1, 10, 100,
    // 1000.
    for (int64_t k = 0; k < d->pointPos; ++k) {
        whole = whole * 10 + (k < len ? static_cast<uint64_t>(d->digits[k] - '0') : 0);
    }
    // Round to nearest, an exact half to even. Below 0.1 the first fraction digit is 0.
    if (d->pointPos >= 0 && d->pointPos < len) {
        // Example: "12.5" has digits "125" and pointPos 2, so whole is 12; the fraction digit is 5
        // with nothing after it and 12 is even, so 12 stays. "13.5" rounds to 14, and "0.7"
        // (pointPos 0) rounds to 1.
        const int firstFraction = d->digits[d->pointPos] - '0';
        const bool more = d->pointPos + 1 < len;
        if (firstFraction > 5 || (firstFraction == 5 && (more || (whole & 1) != 0))) {
            ++whole;
        }
    }
    // The sign is applied after rounding, so halves go to even symmetrically: -2.5 gives -2.
    const int64_t value = d->negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
    if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
        return std::nullopt;
    }
    return static_cast<Int>(value);
}

// A forward-only cursor over the text; each reader advances m_i past what it consumed.
class DateScanner
{
public:
    explicit DateScanner(QStringView s) : m_s(s) {}

    bool atEnd() const { return m_i >= m_s.size(); }

    bool skipSpaces()
    {
        const qsizetype start = m_i;
        while (!atEnd() && m_s[m_i].isSpace()) {
            ++m_i;
        }
        return m_i > start;
    }

    bool take(QChar c)
    {
        if (!atEnd() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }

    // A run of minDigits to maxDigits digits, not followed by another digit.
    std::optional<int> number(int minDigits, int maxDigits)
    {
        int value = 0;
        int count = 0;
        while (!atEnd() && isDigit(m_s[m_i])) {
            // A run longer than maxDigits fails, so "12345" is never read as a four-digit year.
            if (++count > maxDigits) {
                return std::nullopt;
            }
            value = value * 10 + (m_s[m_i].unicode() - u'0');
            ++m_i;
        }
        if (count < minDigits) {
            return std::nullopt;
        }
        return value;
    }

    // Digits counted from here up to the next non-digit, and the character after them.
    std::pair<int, QChar> peekNumber() const
    {
        qsizetype j = m_i;
        while (j < m_s.size() && isDigit(m_s[j])) {
            ++j;
        }
        return {static_cast<int>(j - m_i), j < m_s.size() ? m_s[j] : QChar()};
    }

    std::optional<QDate> date()
    {
        // The digit count and following character choose the form without consuming anything: four
        // digits then '-' means year first, one or two digits then '/' means month/day/year.
        const auto [count, separator] = peekNumber();
        int year = 0;
        int month = 0;
        int day = 0;
        if (count == 4 && separator == u'-') {
            const auto y = number(4, 4);
            take(u'-');
            const auto m = number(1, 2);
            if (!y || !m || !take(u'-')) {
                return std::nullopt;
            }
            const auto d = number(1, 2);
            if (!d) {
                return std::nullopt;
            }
            year = *y;
            month = *m;
            day = *d;
        } else if (count >= 1 && count <= 2 && separator == u'/') {
            const auto m = number(1, 2);
            take(u'/');
            const auto d = number(1, 2);
            if (!m || !d || !take(u'/')) {
                return std::nullopt;
            }
            const auto y = number(4, 4);
            if (!y) {
                return std::nullopt;
            }
            year = *y;
            month = *m;
            day = *d;
        } else {
            return std::nullopt;
        }
        // QDate rejects impossible days such as 2023-02-30; years below 100 are refused as well.
        const QDate result(year, month, day);
        if (!result.isValid() || year < 100) {
            return std::nullopt;
        }
        return result;
    }

    std::optional<QTime> time()
    {
        // The minutes must have two digits: "9:05" reads, "9:5" fails.
        const auto h = number(1, 2);
        if (!h || !take(u':')) {
            return std::nullopt;
        }
        const auto m = number(2, 2);
        if (!m) {
            return std::nullopt;
        }
        int s = 0;
        if (take(u':')) {
            const auto sec = number(2, 2);
            if (!sec) {
                return std::nullopt;
            }
            s = *sec;
        }
        int hour = *h;
        skipSpaces();
        if (!atEnd()) {
            // After the time only blanks then exactly "AM" or "PM" (any case) may follow, and only
            // with hours 1 to 12.
            const QStringView rest = m_s.mid(m_i);
            const bool am = rest.compare(u"AM", Qt::CaseInsensitive) == 0;
            const bool pm = rest.compare(u"PM", Qt::CaseInsensitive) == 0;
            if ((!am && !pm) || hour < 1 || hour > 12) {
                return std::nullopt;
            }
            // 12 AM gives 0, 12 PM gives 12, 1 PM gives 13.
            hour = hour % 12 + (pm ? 12 : 0);
            // The suffix is consumed so the caller's end check succeeds.
            m_i = m_s.size();
        }
        // Without a suffix this is the only range check, so "25:00" and "9:60" fail.
        if (hour > 23 || *m > 59 || s > 59) {
            return std::nullopt;
        }
        return QTime(hour, *m, s);
    }

private:
    QStringView m_s;
    qsizetype m_i = 0;
};

} // namespace

std::optional<int32_t> toWholeNumber(QStringView text)
{
    return toInteger<int32_t>(text);
}

std::optional<int16_t> toSmallWholeNumber(QStringView text)
{
    return toInteger<int16_t>(text);
}

std::optional<float> toSingle(QStringView text)
{
    const auto d = scanNumber(text);
    if (!d) {
        return std::nullopt;
    }
    // The sign survives on results that collapse to zero.
    const float zero = d->negative ? -0.0f : 0.0f;
    // Single precision ends near 3.4e38 and 1.4e-45; these bounds keep the text short.
    if (d->digits.empty() || d->pointPos < -60) {
        return zero;
    }
    // A point position above 40 means at least 10^39, past the largest float.
    if (d->pointPos > 40) {
        return std::nullopt;
    }
    // Example: "-12.5" becomes "-0.125e2", which from_chars rounds to the nearest float.
    const std::string canonical = (d->negative ? "-0." : "0.") + d->digits + 'e' + std::to_string(d->pointPos);
    float value = 0;
    const auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    // An out-of-range report with a positive point position is taken as overflow and fails;
    // otherwise it is taken as underflow and gives signed zero.
    if (ec == std::errc::result_out_of_range) {
        if (d->pointPos > 0) {
            return std::nullopt;
        }
        return zero;
    }
    if (ec != std::errc() || end != canonical.data() + canonical.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<DateText> toDateText(QStringView text)
{
    QString spaced = text.toString();
    // Every 'T' or 't' becomes a space, so "2024-01-05T10:30" reads as a date, a blank and a time.
    spaced.replace(QChar(u'T'), QChar(u' '), Qt::CaseInsensitive);
    DateScanner scan(QStringView(spaced).trimmed());
    DateText result;
    // Blank text gives the default DateText: a null date and midnight, the zero date.
    if (scan.atEnd()) {
        return result;
    }
    const auto [count, separator] = scan.peekNumber();
    // A leading number that ends at ':' means the text is a time alone.
    if (separator != u':') {
        const auto date = scan.date();
        if (!date) {
            return std::nullopt;
        }
        result.date = *date;
        if (scan.atEnd()) {
            return result;
        }
        // Anything after a date must be separated from it by at least one blank.
        if (!scan.skipSpaces()) {
            return std::nullopt;
        }
    }
    const auto time = scan.time();
    if (!time || !scan.atEnd()) {
        return std::nullopt;
    }
    result.time = *time;
    return result;
}

std::optional<QDateTime> toDateTime(QStringView text)
{
    const auto parts = toDateText(text);
    if (!parts) {
        return std::nullopt;
    }
    // A null date at midnight is the zero date, including blank text; a time alone with a null
    // date is placed on 30 December 1899.
    if (parts->date.isNull()) {
        if (parts->time == QTime(0, 0)) {
            return QDateTime();
        }
        return QDateTime(QDate(1899, 12, 30), parts->time, Qt::UTC);
    }
    return QDateTime(parts->date, parts->time, Qt::UTC);
}

std::optional<QDateTime> toDatePart(QStringView text)
{
    const auto parts = toDateText(text);
    if (!parts) {
        return std::nullopt;
    }
    return parts->date.isNull() ? QDateTime() : QDateTime(parts->date, QTime(0, 0), Qt::UTC);
}

std::optional<QTime> toTimePart(QStringView text)
{
    const auto parts = toDateText(text);
    if (!parts) {
        return std::nullopt;
    }
    // A date alone yields midnight here.
    return parts->time;
}

bool toFlag(QStringView text)
{
    // Exact match only; " Y" or "Yes" is false.
    return text.compare(u"Y", Qt::CaseInsensitive) == 0;
}

std::optional<bool> truthValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (trimmed.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    // Any other number is read in the C locale: "2" or "-0.5" is true, "0" and "0.0" are false.
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || trimmed.isEmpty()) {
        return std::nullopt;
    }
    return value != 0;
}

std::optional<int32_t> settingNumber(QStringView text)
{
    QString digits;
    // Builds a clean number string from the leading characters; blanks anywhere are skipped, so "1
    // 2" reads as 12.
    bool seenDigit = false, seenPoint = false, seenExponent = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            continue;
        }
        if (isDigit(c)) {
            digits += c;
            seenDigit = true;
        } else if ((c == u'+' || c == u'-') && (digits.isEmpty() || digits.back() == u'e')) {
            digits += c;
        } else if (c == u'.' && !seenPoint && !seenExponent) {
            digits += c;
            seenPoint = true;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && seenDigit && !seenExponent) {
            digits += u'e';
            seenExponent = true;
        } else {
            break;
        }
    }
    // Drop what cannot end a number ("1e", "-", "2.5e+").
    while (!digits.isEmpty() && !isDigit(digits.back()) && digits.back() != u'.') {
        digits.chop(1);
    }
    // A text with no digit, such as "." or "-", gives nothing.
    if (!seenDigit) {
        return std::nullopt;
    }
    bool ok = false;
    // Under the default rounding mode, nearbyint sends halves to even: "2.5" gives 2.
    const double rounded = std::nearbyint(QLocale::c().toDouble(digits, &ok));
    // The negated comparison also rejects a NaN result.
    if (!ok || !(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<int32_t>(rounded);
}

int16_t heldInSmall(int32_t value)
{
    // Example: 40000 gives 32767, and -40000 gives -32768.
    return static_cast<int16_t>(
        std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

bool sameName(QStringView name, QLatin1StringView expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// Only U+0020 is removed; tabs and line breaks stay, unlike QString::trimmed.
QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == u' ') {
        --end;
    }
    return text.mid(begin, end - begin);
}

} // namespace Conversions
