// The formatted label's tag scan, caption parse and word wrap, with a measurer whose character
// widths come from the input (zero, fractional or huge). Also fails on work that grows faster
// than the text: the text wrapped twice over must not cost much more than twice the text, and
// flags with low bits 000001 repeat it to beyond 20,000 characters, which a scan or parse of
// quadratic cost does not finish within the time-out.
#include "FormattedText.h"
#include "FuzzInput.h"

#include <cmath>

using namespace FormattedText;

namespace {

QString withoutSpaces(QString text)
{
    return text.remove(u' ');
}

QString joined(const QList<TextSegment>& segments)
{
    QString all;
    for (const TextSegment& s : segments)
        all += s.Text;
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    // Width of the label in twips; now and then negative or fractional.
    double width = in.u16();
    if (flags & 0x02)
        width = -width;
    if (flags & 0x04)
        width /= 7.0;
    double charWidth[8];
    for (double& w : charWidth) {
        const uint8_t b = in.byte();
        w = b == 255 ? 1.0e7 : b / 4.0;
    }
    const BaseFormat base{bool(flags & 0x10), bool(flags & 0x20), bool(flags & 0x40), bool(flags & 0x80)};
    QString text = QString::fromUtf8(in.rest());
    if ((flags & 0x3F) == 0x01 && !text.isEmpty()) {
        const QString unit = text;
        while (text.size() < 20000)
            text += unit;
    }

    const TagInfo tag = FindNextTag(text);
    fuzzCheck(tag.Kind == TagKind::None || (tag.Start >= 1 && tag.Start < tag.End && tag.End <= text.size()),
              "a tag lies inside the text");

    QList<TextSegment> segments = ParseCaption(text, base, 0x123456);
    fuzzCheck(!segments.isEmpty() && segments.first().NewLine, "the first segment starts a line");
    fuzzCheck(joined(segments).size() <= text.size(), "parsing adds no text");

    qint64 measured = 0;
    const Measurer measure = [&](const QString& t, bool bold, bool italic) {
        measured += t.size();
        double w = 0;
        for (QChar c : t)
            w += charWidth[c.unicode() % 8];
        return w * (bold ? 1.5 : 1.0) + (italic ? 0.25 : 0.0) * double(!t.isEmpty());
    };
    const QString parsedText = withoutSpaces(joined(segments));
    const qsizetype parsedCount = segments.size();
    WrapSegments(segments, width, measure);
    fuzzCheck(!segments.isEmpty() && segments.first().NewLine, "the first line starts a line");
    fuzzCheck(withoutSpaces(joined(segments)) == parsedText, "wrapping only takes out spaces");
    fuzzCheck(segments.size() >= parsedCount, "wrapping keeps every segment");
    // The same caption twice over: linear work (with a log) about doubles, quadratic work
    // quadruples.
    if (text.size() >= 256 && text.size() <= 8192) {
        const qint64 once = measured;
        measured = 0;
        QList<TextSegment> twice = ParseCaption(text + u' ' + text, base, 0x123456);
        WrapSegments(twice, width, measure);
        fuzzCheck(double(measured) <= 3.0 * double(once) + 8192, "wrapping grows with the text's length");
    }
    fuzzCheck(lineCount(segments) >= 1, "a caption has a line");
    return 0;
}
