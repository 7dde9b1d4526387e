#pragma once

#include <QString>

#include <cstdint>

// Betting-line numbers as the line-moves marquee shows them. Numbers are written in their
// shortest form (at most 7 significant digits), with "." as the decimal point whatever the locale.

// "Ev" for 100, "+150" for positive values, "-110" or "0" otherwise.
QString FormatMoneyLine(int32_t Value);

// "pk" for 0, a sign before positive values, "½" in place of ".5".
QString FormatSpread(float Value);

// The number with "½" in place of ".5"; no sign is added.
QString FormatHalfPoints(float Value);

// Expands %Season%, %Domain%, %Leagues%, %All%, %Code%, %Mac%, %StoryID% and %PromoID% (any case)
// from program state, in that order. Values go in as they stand, without URL encoding.
QString ReplacePlaceholders(const QString& Text);
