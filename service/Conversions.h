#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>

// The one grammar the service results are read with, whatever the user's locale.
// Numbers: optional white space, an optional sign, digits with an optional "." fraction and an
// optional exponent ("1.5", "-3", ".5", "2e3"), optional white space; no group separators.
// Dates: "YYYY-MM-DD" or "M/D/YYYY"; times: "h:mm" or "h:mm:ss", optionally followed by AM or
// PM (hours 1 to 12 then); a date and a time are separated by white space, and in date texts
// every "T" counts as a space. The zero date is a null QDateTime. A served date and time has no
// zone: it is held as UTC, because a local time that the clock skips would be invalid.
namespace Conversions {

// 32-bit integer; a fraction goes to the nearest integer, an exact half to the even one.
std::optional<int32_t> toWholeNumber(QStringView text);
// As toWholeNumber, into -32,768 to 32,767.
std::optional<int16_t> toSmallWholeNumber(QStringView text);
// Single precision, rounded to the nearest float; out of range fails, underflow gives 0.
std::optional<float> toSingle(QStringView text);

// What a date text holds: a null date when it names only a time, midnight when it names only a
// date. Empty or blank text holds neither (the zero date).
struct DateText
{
    QDate date;
    QTime time{0, 0};
};
std::optional<DateText> toDateText(QStringView text);

// The date text as one date and time: null for the zero date; a time alone lies on the zero
// date's day, 30 December 1899.
std::optional<QDateTime> toDateTime(QStringView text);
// Midnight of the text's date; null when the text names no date.
std::optional<QDateTime> toDatePart(QStringView text);
// The text's time of day; midnight when it names none.
std::optional<QTime> toTimePart(QStringView text);

// True when the text is "Y" in either case.
bool toFlag(QStringView text);
// "True" or "False" in any case, or a number (C locale; not 0 is true); nothing for other text.
// Every reader of a setting or style value uses this one; a caller keeps its default on nothing.
std::optional<bool> truthValue(const QString& text);
// A setting's number: as much of the text as reads as a number (blanks skipped, "12abc" is 12),
// to the nearest whole number, halves to even; nothing when no digit leads or it is beyond 32 bits.
std::optional<int32_t> settingNumber(QStringView text);
// A whole number held at the nearest end of the 16-bit range.
int16_t heldInSmall(int32_t value);
// Removes leading and trailing spaces (only the space character).
QString trimSpaces(const QString& text);
// Whether a served or stored name is `expected`, without regard to case.
bool sameName(QStringView name, QLatin1StringView expected);
inline bool sameName(QStringView name, const char* expected)
{
    return sameName(name, QLatin1StringView(expected));
}

// Stores a converted value in target when there is one; false when the conversion failed.
template <typename Value, typename Target>
bool store(const std::optional<Value>& value, Target& target)
{
    if (value) {
        target = *value;
    }
    return value.has_value();
}

} // namespace Conversions
