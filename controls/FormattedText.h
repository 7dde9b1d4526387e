#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The mark-up of a formatted label: <b> <i> <u> <s> and their closing tags, <br>, <c=N> and </c>,
// any letter case. Anything else between "<" and ">" is text. Positions count from 1.
namespace FormattedText {

struct TextSegment
{
    QString Text;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethru = false;
    bool NewLine = false; // starts a new line; always true for the first segment
    quint32 Color = 0;    // a Windows colour value
};

enum class TagKind
{
    None = 1,
    Bold,
    Italic,
    Underline,
    Strikethru,
    Colour,
    LineBreak,
};

struct TagInfo
{
    TagKind Kind = TagKind::None;
    QString Value; // "True"/"False", the colour text or "-1", or empty
    int Start = 0; // the "<"
    int End = 0;   // the ">"
};

// The font switches a caption starts with.
struct BaseFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
};

// Text width in twips of `text` in the label's font with the given bold and italic switches.
using Measurer = std::function<double(const QString& text, bool bold, bool italic)>;

// The first recognised tag of `s`.
TagInfo FindNextTag(const QString& s);
// The first recognised tag of `s` whose "<" is at `from` (from 0) or later; positions count from 1
// in `s`.
TagInfo FindNextTag(QStringView s, qsizetype from);
// A colour tag's number: decimal (spaces, sign, decimal point and exponent allowed, rounded half to
// even) or "&H" and hex digits. Nothing when the text is no number.
std::optional<qint64> colourNumber(const QString& text);
// The colour a colour tag's value selects; a number that is no usable colour gives the default.
quint32 tagColour(const QString& value, quint32 defaultColour);
QList<TextSegment> ParseCaption(const QString& caption, const BaseFormat& base, quint32 defaultColour);
// Breaks the segments at spaces so that each line fits `width` twips; a word wider than a line
// stands alone on its line. The measurer is taken to give a longer prefix of a text no less width
// than a shorter one; the work grows with the text's length times the log of a line's.
void WrapSegments(QList<TextSegment>& segments, double width, const Measurer& measure);
// "ABCD" and one CR LF per line start after the first: measures as high as the lines.
QString BuildHeightProbe(const QList<TextSegment>& segments);
int lineCount(const QList<TextSegment>& segments);

} // namespace FormattedText
