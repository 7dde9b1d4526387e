#pragma once

#include "FormattedText.h"

#include <QFont>

namespace FormattedText {

// Text widths in twips in `base` with the bold and italic switches: the sum of each character's
// advance, each looked up once. Wrapping asks about many prefixes of a long caption; shaping
// every one of them again would cost far more than the wrap itself.
Measurer labelMeasurer(const QFont& base);

} // namespace FormattedText
