/*
 * Builds a Measurer that adds up per-character advances in one of four fonts: the base font with
 * each mix of bold and italic. The four caches live in a vector shared by the returned function,
 * so copies of the measurer share them. Each character's advance is asked of the font metrics once
 * per style. The pixel total is then converted to twips.
 */
#include "LabelMeasurer.h"

#include "Twips.h"

#include <QFontMetricsF>
#include <QHash>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace FormattedText {
namespace {

class Advances
{
public:
    explicit Advances(const QFont& font) : m_metrics(font) { m_latin.fill(-1); }

    qreal of(QChar c)
    {
        if (c.unicode() < m_latin.size()) {
            qreal& known = m_latin[c.unicode()];
            // A value of -1 marks an advance not yet measured in this style.
            if (known < 0)
                known = m_metrics.horizontalAdvance(c);
            return known;
        }
        const auto found = m_other.constFind(c.unicode());
        if (found != m_other.constEnd())
            return *found;
        return *m_other.insert(c.unicode(), m_metrics.horizontalAdvance(c));
    }

private:
    QFontMetricsF m_metrics;
    std::array<qreal, 256> m_latin;
    QHash<char16_t, qreal> m_other;
};

} // namespace

Measurer labelMeasurer(const QFont& base)
{
    auto styles = std::make_shared<std::vector<Advances>>();
    for (int style = 0; style < 4; ++style) {
        QFont f = base;
        f.setBold(style & 1);
        f.setItalic(style & 2);
        styles->emplace_back(f);
    }
    return [styles](const QString& text, bool bold, bool italic) {
        // Bold is bit 0 and italic bit 1, the same order the four styles were built in; for
        // example, bold italic reads entry 3.
        Advances& advances = (*styles)[int(bold) + 2 * int(italic)];
        qreal pixels = 0;
        for (QChar c : text)
            pixels += advances.of(c);
        // The sum is rounded to whole pixels once, not per character, before the conversion.
        return double(Twips::fromPixelsX(int(std::lround(pixels))));
    };
}

} // namespace FormattedText
