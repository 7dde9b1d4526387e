#include "FormattedText.h"

#include "WinColor.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>

namespace FormattedText {
namespace {

bool isBlank(QStringView text)
{
    for (QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

struct SwitchTag
{
    QLatin1String text;
    TagKind kind;
    bool on;
};

constexpr SwitchTag kSwitchTags[] = {
    {QLatin1String("<b>"), TagKind::Bold, true},       {QLatin1String("</b>"), TagKind::Bold, false},
    {QLatin1String("<i>"), TagKind::Italic, true},     {QLatin1String("</i>"), TagKind::Italic, false},
    {QLatin1String("<u>"), TagKind::Underline, true},  {QLatin1String("</u>"), TagKind::Underline, false},
    {QLatin1String("<s>"), TagKind::Strikethru, true}, {QLatin1String("</s>"), TagKind::Strikethru, false},
};

void applyTag(const TagInfo& tag, TextSegment& segment, quint32 defaultColour)
{
    const bool on = tag.Value == QLatin1String("True");
    switch (tag.Kind) {
    case TagKind::Bold:
        segment.Bold = on;
        break;
    case TagKind::Italic:
        segment.Italic = on;
        break;
    case TagKind::Underline:
        segment.Underline = on;
        break;
    case TagKind::Strikethru:
        segment.Strikethru = on;
        break;
    case TagKind::Colour:
        segment.Color = tagColour(tag.Value, defaultColour);
        break;
    case TagKind::LineBreak:
        segment.NewLine = true;
        break;
    case TagKind::None:
        break;
    }
}

} // namespace

std::optional<qint64> colourNumber(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^ *&[hH]([0-9a-fA-F]+) *$"));
    static const QRegularExpression decimal(
        QStringLiteral("^ *([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?) *$"));
    // Anything beyond 32 bits is still a number, but no colour.
    constexpr qint64 tooLarge = qint64(1) << 33;
    if (const QRegularExpressionMatch m = hex.match(text); m.hasMatch()) {
        QString digits = m.captured(1);
        while (digits.startsWith(u'0'))
            digits.remove(0, 1);
        if (digits.size() > 8)
            return tooLarge;
        return digits.isEmpty() ? 0 : qint64(digits.toULongLong(nullptr, 16));
    }
    if (const QRegularExpressionMatch m = decimal.match(text); m.hasMatch()) {
        bool ok = false;
        const double value = m.captured(1).toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::fabs(value) > 4.0e9)
            return tooLarge;
        return qint64(std::nearbyint(value));
    }
    return std::nullopt;
}

quint32 tagColour(const QString& value, quint32 defaultColour)
{
    if (value == QLatin1String("-1"))
        return defaultColour;
    const std::optional<qint64> number = colourNumber(value);
    if (!number)
        return defaultColour;
    const bool hex = value.trimmed().startsWith(u'&');
    // Written in hex, the digits are the value's bits; in decimal, a value of more than 31 bits
    // or below 0 is no colour.
    if (!hex && *number > 0x7FFFFFFF)
        return defaultColour;
    return WinColor::isValid(*number) ? quint32(*number) : defaultColour;
}

TagInfo FindNextTag(const QString& s)
{
    return FindNextTag(QStringView(s), 0);
}

TagInfo FindNextTag(QStringView s, qsizetype from)
{
    for (;;) {
        const qsizetype first = s.indexOf(u'<', from);
        if (first < 0)
            return {};
        const qsizetype b = s.indexOf(u'>', first);
        if (b < 0)
            return {};
        // A tag holds no "<" of its own, so only the last "<" before this ">" can open one; the
        // ones before it are text. Each character is looked at a bounded number of times.
        const qsizetype a = s.lastIndexOf(u'<', b);
        const QStringView t = s.mid(a, b - a + 1);
        const auto is = [t](QLatin1String known) { return t.compare(known, Qt::CaseInsensitive) == 0; };
        TagInfo tag;
        tag.Start = int(a + 1);
        tag.End = int(b + 1);
        for (const SwitchTag& known : kSwitchTags) {
            if (is(known.text)) {
                tag.Kind = known.kind;
                tag.Value = known.on ? QStringLiteral("True") : QStringLiteral("False");
                return tag;
            }
        }
        if (is(QLatin1String("<br>"))) {
            tag.Kind = TagKind::LineBreak;
            return tag;
        }
        if (is(QLatin1String("</c>"))) {
            tag.Kind = TagKind::Colour;
            tag.Value = QStringLiteral("-1");
            return tag;
        }
        if (t.startsWith(QLatin1String("<c="), Qt::CaseInsensitive)) {
            const QString number = t.mid(3, t.size() - 4).toString().toLower();
            if (colourNumber(number)) {
                tag.Kind = TagKind::Colour;
                tag.Value = number;
                return tag;
            }
        }
        from = b + 1;
    }
}

QList<TextSegment> ParseCaption(const QString& caption, const BaseFormat& base, quint32 defaultColour)
{
    // The segment being scanned is always the caption from `start` on; its text is cut out only
    // once it is known, so a caption with many tags is not copied once per tag.
    QList<TextSegment> segments;
    TextSegment first;
    first.Bold = base.bold;
    first.Italic = base.italic;
    first.Underline = base.underline;
    first.Strikethru = base.strikethru;
    first.NewLine = true;
    first.Color = defaultColour;
    // At most one segment per tag, and a tag is at least three characters.
    segments.reserve(std::min(caption.count(u'<'), caption.size() / 3) + 1);
    segments.append(std::move(first));

    const QStringView text(caption);
    qsizetype start = 0;
    for (;;) {
        const TagInfo tag = FindNextTag(text, start);
        if (tag.Kind == TagKind::None)
            break;
        const QStringView before = text.mid(start, tag.Start - 1 - start);
        const qsizetype after = tag.End;
        if (isBlank(before) && tag.Kind != TagKind::LineBreak) {
            // The tag restyles this segment; spaces before it stay with the previous one.
            if (segments.size() > 1)
                segments[segments.size() - 2].Text += before;
            applyTag(tag, segments.last(), defaultColour);
            start = after;
        } else {
            segments.last().Text = before.toString();
            if (isBlank(text.mid(after))) {
                start = -1;
                break;
            }
            TextSegment next = segments.last();
            next.Text.clear();
            next.NewLine = false;
            applyTag(tag, next, defaultColour);
            segments.append(std::move(next));
            start = after;
        }
    }
    if (start >= 0)
        segments.last().Text = caption.mid(start);
    return segments;
}

namespace {

// The widths of the prefixes of one piece of text, measured in one font; the measurer is asked
// about prefixes only, never about the rest of a long text once per line.
class PrefixWidth
{
public:
    PrefixWidth(const QString& whole, qsizetype start, const Measurer& measure, bool bold, bool italic)
        : m_whole(whole), m_start(start), m_measure(measure), m_bold(bold), m_italic(italic)
    {}
    double operator()(qsizetype length) const
    {
        // The whole text is passed as it is: most segments fit and are measured once.
        if (m_start == 0 && length == m_whole.size())
            return m_measure(m_whole, m_bold, m_italic);
        return m_measure(m_whole.mid(m_start, length), m_bold, m_italic);
    }

private:
    const QString& m_whole;
    qsizetype m_start;
    const Measurer& m_measure;
    bool m_bold;
    bool m_italic;
};

// Where one line of a segment that does not fit ends: the text before the last space whose
// prefix fits `avail` and the rest after the spaces there, or (newLine) the first word alone.
struct Break
{
    qsizetype fitEnd = 0;    // the fitting text is [0, fitEnd)
    qsizetype restStart = 0; // the rest starts here
    bool newLineNeeded = false;
};

qsizetype skipSpaces(QStringView s, qsizetype i)
{
    while (i < s.size() && s[i] == u' ')
        ++i;
    return i;
}

qsizetype trimSpacesBack(QStringView s, qsizetype end)
{
    while (end > 0 && s[end - 1] == u' ')
        --end;
    return end;
}

// `known` is a prefix length whose width exceeds `avail`, or the whole text: break positions
// beyond it cannot fit, since a longer prefix is never narrower.
Break findBreak(QStringView s, qsizetype known, double avail, const PrefixWidth& width)
{
    // Break positions: each space, then the end of the text.
    QList<qsizetype> breaks;
    for (qsizetype i = 0; i < known && i < s.size(); ++i) {
        if (s[i] == u' ')
            breaks.append(i);
    }
    const bool wholeKnown = known >= s.size();
    if (wholeKnown)
        breaks.append(s.size());
    // The number of break positions that fit, found by halving.
    qsizetype lo = 0;
    qsizetype hi = breaks.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (width(breaks[mid]) <= avail)
            lo = mid + 1;
        else
            hi = mid;
    }
    const qsizetype fitting = lo;
    // A break needs a fitting position followed by one that does not fit.
    if (fitting >= 1 && (!wholeKnown || fitting < breaks.size())) {
        const qsizetype at = breaks[fitting - 1];
        return {trimSpacesBack(s, at), skipSpaces(s, at + 1), false};
    }
    const qsizetype space = s.indexOf(u' ');
    if (space < 0)
        return {0, s.size(), true};
    return {space, skipSpaces(s, space + 1), true};
}

} // namespace

void WrapSegments(QList<TextSegment>& segments, double width, const Measurer& measure)
{
    QList<TextSegment> out;
    out.reserve(segments.size());
    float lineWidth = 0;
    bool forceNewLine = false;
    for (const TextSegment& segment : segments) {
        bool newLine = segment.NewLine || forceNewLine;
        forceNewLine = false;
        const QStringView all(segment.Text);
        qsizetype start = 0;
        const auto addPiece = [&](qsizetype from, qsizetype to, bool startsLine) {
            TextSegment piece = segment;
            if (from != 0 || to != all.size())
                piece.Text = all.mid(from, to - from).toString();
            piece.NewLine = startsLine;
            out.append(piece);
        };
        for (;;) {
            if (newLine)
                lineWidth = 0;
            const QStringView rest = all.mid(start);
            const PrefixWidth prefix(segment.Text, start, measure, segment.Bold, segment.Italic);
            const double avail = std::nearbyint(width - double(lineWidth));
            const double room = std::max(avail, width - double(lineWidth));
            // Measure growing prefixes until one is too wide or the whole rest is measured, so a
            // long text costs about one line's worth of measuring per line.
            qsizetype known = std::min<qsizetype>(rest.size(), 64);
            double knownWidth = prefix(known);
            while (known < rest.size() && knownWidth <= room) {
                known = std::min(rest.size(), known * 2);
                knownWidth = prefix(known);
            }
            if (known == rest.size() && float(lineWidth + float(knownWidth)) <= width) {
                lineWidth += float(knownWidth);
                addPiece(start, all.size(), newLine);
                break;
            }
            const Break cut = findBreak(rest, known, avail, prefix);
            if (!isBlank(rest.left(cut.fitEnd))) {
                if (cut.newLineNeeded && !newLine) {
                    // The segment moves to the next line as a whole and is measured there again.
                    newLine = true;
                    continue;
                }
                addPiece(start, start + cut.fitEnd, newLine);
                start += cut.restStart;
                newLine = true;
            } else if (!newLine) {
                newLine = true;
            } else {
                // Too wide for any line: it stands alone, and whatever follows starts a new line.
                addPiece(start, all.size(), newLine);
                forceNewLine = true;
                break;
            }
        }
    }
    segments = out;
}

QString BuildHeightProbe(const QList<TextSegment>& segments)
{
    QString probe = QStringLiteral("ABCD");
    for (qsizetype i = 1; i < segments.size(); ++i) {
        if (segments[i].NewLine)
            probe += QStringLiteral("\r\n");
    }
    return probe;
}

int lineCount(const QList<TextSegment>& segments)
{
    return int(BuildHeightProbe(segments).count(QStringLiteral("\r\n"))) + 1;
}

} // namespace FormattedText
