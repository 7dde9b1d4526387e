#include "FormattedText.h"

#include "WinColor.h"

#include <QRegularExpression>

#include <cmath>

namespace FormattedText {
namespace {

bool isBlank(const QString& text)
{
    for (QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

QString trimLeadingSpaces(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

QString trimTrailingSpaces(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

struct SwitchTag
{
    const char* text;
    TagKind kind;
    const char* value;
};

constexpr SwitchTag kSwitchTags[] = {
    {"<b>", TagKind::Bold, "True"},       {"</b>", TagKind::Bold, "False"},       {"<i>", TagKind::Italic, "True"},
    {"</i>", TagKind::Italic, "False"},   {"<u>", TagKind::Underline, "True"},    {"</u>", TagKind::Underline, "False"},
    {"<s>", TagKind::Strikethru, "True"}, {"</s>", TagKind::Strikethru, "False"},
};

// 1-based position of the next space after `from`, or length + 1.
qsizetype nextSpace(const QString& s, qsizetype from)
{
    const qsizetype found = s.indexOf(u' ', from);
    return found < 0 ? s.size() + 1 : found + 1;
}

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
    qsizetype from = 0;
    for (;;) {
        const qsizetype a = s.indexOf(u'<', from);
        if (a < 0)
            return {};
        const qsizetype b = s.indexOf(u'>', a);
        if (b < 0)
            return {};
        const QString t = s.mid(a, b - a + 1).toLower();
        TagInfo tag;
        tag.Start = int(a + 1);
        tag.End = int(b + 1);
        for (const SwitchTag& known : kSwitchTags) {
            if (t == QLatin1String(known.text)) {
                tag.Kind = known.kind;
                tag.Value = QLatin1String(known.value);
                return tag;
            }
        }
        if (t == QLatin1String("<br>")) {
            tag.Kind = TagKind::LineBreak;
            return tag;
        }
        if (t == QLatin1String("</c>")) {
            tag.Kind = TagKind::Colour;
            tag.Value = QStringLiteral("-1");
            return tag;
        }
        if (t.startsWith(QLatin1String("<c="))) {
            const QString number = t.mid(3, t.size() - 4);
            if (colourNumber(number)) {
                tag.Kind = TagKind::Colour;
                tag.Value = number;
                return tag;
            }
        }
        // The next search starts just after this "<", so a tag inside it is still found.
        from = a + 1;
    }
}

QList<TextSegment> ParseCaption(const QString& caption, const BaseFormat& base, quint32 defaultColour)
{
    QList<TextSegment> segments;
    TextSegment first;
    first.Text = caption;
    first.Bold = base.bold;
    first.Italic = base.italic;
    first.Underline = base.underline;
    first.Strikethru = base.strikethru;
    first.NewLine = true;
    first.Color = defaultColour;
    segments.append(first);

    qsizetype cur = 0;
    TagInfo tag = FindNextTag(segments[cur].Text);
    while (tag.Kind != TagKind::None) {
        const QString s = segments[cur].Text;
        const QString before = s.left(tag.Start - 1);
        const QString after = s.mid(tag.End);
        if (isBlank(before) && tag.Kind != TagKind::LineBreak) {
            // The tag restyles this segment; spaces before it stay with the previous one.
            if (cur > 0)
                segments[cur - 1].Text += before;
            segments[cur].Text = after;
            applyTag(tag, segments[cur], defaultColour);
        } else {
            segments[cur].Text = before;
            if (isBlank(after))
                break;
            TextSegment next = segments[cur];
            next.Text = after;
            next.NewLine = false;
            applyTag(tag, next, defaultColour);
            segments.append(next);
            ++cur;
        }
        tag = FindNextTag(segments[cur].Text);
    }
    return segments;
}

Split SplitToFit(const QString& s, double avail, const std::function<double(const QString&)>& width)
{
    const qsizetype length = s.size();
    qsizetype p1 = nextSpace(s, 0);
    qsizetype p2 = p1 > length ? length + 1 : nextSpace(s, p1);
    for (;;) {
        if (p1 == length + 1) {
            Split split;
            split.NewLineNeeded = true;
            const qsizetype f = s.indexOf(u' ');
            if (f >= 0) {
                split.fit = s.left(f);
                split.rest = trimLeadingSpaces(s.mid(f + 1));
            }
            return split;
        }
        if (width(s.left(p1 - 1)) <= avail && width(s.left(p2 - 1)) > avail)
            return {trimTrailingSpaces(s.left(p1 - 1)), trimLeadingSpaces(s.mid(p1)), false};
        p1 = p2;
        p2 = p1 > length ? length + 1 : nextSpace(s, p1);
    }
}

void WrapSegments(QList<TextSegment>& segments, double width, const Measurer& measure)
{
    qsizetype i = 0;
    float lineWidth = 0;
    while (i < segments.size()) {
        TextSegment& segment = segments[i];
        if (segment.NewLine)
            lineWidth = 0;
        const bool bold = segment.Bold;
        const bool italic = segment.Italic;
        const double textWidth = measure(segment.Text, bold, italic);
        lineWidth += float(textWidth);
        if (lineWidth <= width) {
            ++i;
            continue;
        }
        const double avail = std::nearbyint(width - (double(lineWidth) - textWidth));
        const Split split =
            SplitToFit(segment.Text, avail, [&](const QString& text) { return measure(text, bold, italic); });
        if (!isBlank(split.fit)) {
            if (split.NewLineNeeded && !segment.NewLine) {
                // The segment moves to the next line as a whole and is measured there again.
                segment.NewLine = true;
                continue;
            }
            TextSegment rest = segment;
            rest.Text = split.rest;
            rest.NewLine = true;
            segments[i].Text = split.fit;
            segments.insert(i + 1, rest);
            ++i;
        } else if (!segment.NewLine) {
            segment.NewLine = true;
        } else {
            if (i + 1 < segments.size())
                segments[i + 1].NewLine = true;
            ++i;
        }
    }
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
