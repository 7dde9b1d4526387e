#include "FormattedText.h"
#include "PrintQt.h"

#include <gtest/gtest.h>

using namespace FormattedText;

namespace {

constexpr quint32 Default = 0x123456;

// A segment as flags and text: "^" starts a line, b i u s the switches, "c" and the colour value
// when it is not the default.
QString describe(const QList<TextSegment>& segments)
{
    QStringList out;
    for (const TextSegment& s : segments) {
        QString d;
        if (s.NewLine)
            d += u'^';
        if (s.Bold)
            d += u'b';
        if (s.Italic)
            d += u'i';
        if (s.Underline)
            d += u'u';
        if (s.Strikethru)
            d += u's';
        if (s.Color != Default)
            d += QStringLiteral("c%1").arg(s.Color, 0, 16);
        out << d + u'\'' + s.Text + u'\'';
    }
    return out.join(u' ');
}

TEST(FormattedText, FindsTheFirstRecognisedTag)
{
    const struct
    {
        QString text;
        TagKind kind;
        QString value;
        int start;
        int end;
    } cases[] = {
        {"plain text", TagKind::None, "", 0, 0},
        {"a<b>c", TagKind::Bold, "True", 2, 4},
        {"<B>", TagKind::Bold, "True", 1, 3},
        {"x</I>", TagKind::Italic, "False", 2, 5},
        {"<x><u>", TagKind::Underline, "True", 4, 6},
        {"<S>", TagKind::Strikethru, "True", 1, 3},
        {"<Br>", TagKind::LineBreak, "", 1, 4},
        {"</C>", TagKind::Colour, "-1", 1, 4},
        {"<c=255>", TagKind::Colour, "255", 1, 7},
        {"<C=&HFF>", TagKind::Colour, "&hff", 1, 8},
        {"<c=abc>", TagKind::None, "", 0, 0},
        {"<c=>", TagKind::None, "", 0, 0},
        {"<c=<b>", TagKind::Bold, "True", 4, 6}, // a tag inside an unrecognised one
        {"a < b", TagKind::None, "", 0, 0},
        {"x<b", TagKind::None, "", 0, 0},
        {"<bold>", TagKind::None, "", 0, 0},
        {"<x<b>", TagKind::Bold, "True", 3, 5},
        {"<<<c=1>", TagKind::Colour, "1", 3, 7},
        {"a>b<I>", TagKind::Italic, "True", 4, 6},
        {"<x> <y><br>", TagKind::LineBreak, "", 8, 11},
    };
    for (const auto& c : cases) {
        const TagInfo tag = FindNextTag(c.text);
        EXPECT_EQ(tag.Kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(tag.Value, c.value) << c.text.toStdString();
        EXPECT_EQ(tag.Start, c.start) << c.text.toStdString();
        EXPECT_EQ(tag.End, c.end) << c.text.toStdString();
    }
}

TEST(FormattedText, ColourNumbers)
{
    const struct
    {
        QString text;
        std::optional<qint64> number;
    } cases[] = {
        {"255", 255}, {" 255 ", 255}, {"+255", 255}, {"2.5e2", 250}, {"254.5", 254},    {"255.5", 256},
        {".5", 0},    {"-1", -1},     {"&HFF", 255}, {"&hff", 255},  {"&H0000FF", 255}, {"&H", {}},
        {"abc", {}},  {"", {}},       {"1e", {}},    {"12 34", {}},  {"&HFG", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourNumber(c.text), c.number) << c.text.toStdString();
}

TEST(FormattedText, UnusableColourNumbersGiveTheDefault)
{
    const struct
    {
        QString value;
        quint32 colour;
    } cases[] = {
        {"-1", Default},          {"255", 0xFF},
        {"&HFF0000", 0xFF0000},   {"&h8000000f", 0x8000000F}, // a system colour
        {"16777215", 0xFFFFFF},   {"16777216", Default},      // above 24 bits without the system bit
        {"-5", Default},          {"-1.0", Default},
        {"&H80000019", Default},  // no such system colour
        {"&H1FFFFFFFF", Default}, // beyond 32 bits
        {"99999999999", Default}, // beyond 32 bits
        {"2147483663", Default},  // a decimal beyond a signed 32-bit value
    };
    for (const auto& c : cases)
        EXPECT_EQ(tagColour(c.value, Default), c.colour) << c.value.toStdString();
}

TEST(FormattedText, ParsesCaptionsIntoSegments)
{
    const struct
    {
        QString caption;
        QString segments;
    } cases[] = {
        {"plain <b>word</b> more", "^'plain ' b'word' ' more'"},
        {"<B>x</B>", "^b'x'"},
        {"<i><u><s>x", "^ius'x'"},
        {"a <x> b", "^'a <x> b'"},
        {"a < b", "^'a < b'"},
        {"x<b", "^'x<b'"},
        {"<c=abc>z", "^'<c=abc>z'"},
        {"<c=255>red</c> rest", "^cff'red' ' rest'"},
        {"<c=-1>x", "^'x'"},
        {"a<c=&HFF0000>b</c>", "^'a' cff0000'b'"},
        {"a<c=99999999999>b", "^'a' 'b'"},
        {"w <b> <i>v", "^'w  ' bi'v'"},
        {"a<br>b", "^'a' ^'b'"},
        {"<br>b", "^'' ^'b'"},
        {"a<br><br>b", "^'a' ^'' ^'b'"},
        {"a <br>b", "^'a ' ^'b'"},
        {"text <b>", "^'text '"},
        {"text <b>   ", "^'text '"},
        {"<b>", "^b''"},
        {"<<b>x", "^'<' b'x'"},
        {"<b>bold <c=255>red</b> plain", "^b'bold ' bcff'red' cff' plain'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(ParseCaption(c.caption, {}, Default)), c.segments) << c.caption.toStdString();

    // The font's own switches start the caption; a closing tag turns one off.
    const BaseFormat bold{true, false, true, false};
    EXPECT_EQ(describe(ParseCaption("x</b>y", bold, Default)), "^bu'x' u'y'");
}

// Ten twips a character, twenty in bold.
double fixedWidth(const QString& text, bool bold, bool)
{
    return text.size() * (bold ? 20.0 : 10.0);
}

TEST(FormattedText, WrapsAtTheLastSpaceThatFits)
{
    const struct
    {
        QString caption;
        double width;
        QString segments;
    } cases[] = {
        {"aaa bbb ccc", 200, "^'aaa bbb ccc'"},
        {"aaa bbb ccc", 110, "^'aaa bbb ccc'"}, // exactly as wide as the line
        {"aaa bbb ccc", 75, "^'aaa bbb' ^'ccc'"},
        {"aaa bbb ccc", 35, "^'aaa' ^'bbb' ^'ccc'"},
        {"averylongword x", 50, "^'averylongword' ^'x'"},    // a wide word stands alone, unbroken
        {"abc <i>defgh ij", 80, "^'abc ' ^i'defgh ij'"},     // moves to the next line whole
        {"abc <b>defgh ij", 80, "^'abc ' ^b'defgh' ^b'ij'"}, // measured in bold
        {"abc <b>de fghij", 80, "^'abc ' b'de' ^b'fghij'"},
        {"aaaa<b>bbbb", 60, "^'aaaa' ^b'bbbb'"},     // no space: a new line
        {"xxxxxxxx<b>yy", 50, "^'xxxxxxxx' ^b'yy'"}, // too wide and no space: the next one starts a line
        {"aa<br>bbb ccc", 50, "^'aa' ^'bbb' ^'ccc'"},
    };
    for (const auto& c : cases) {
        QList<TextSegment> segments = ParseCaption(c.caption, {}, Default);
        WrapSegments(segments, c.width, fixedWidth);
        EXPECT_EQ(describe(segments), c.segments) << c.caption.toStdString() << " in " << c.width;
    }
}

TEST(FormattedText, WrapsLongTextAtTheLastSpaceThatFits)
{
    QStringList words;
    for (int i = 0; i < 30; ++i)
        words << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
    QList<TextSegment> segments = ParseCaption(words.join(u' '), {}, Default);
    // Ten words of 4 characters and nine spaces are 390 twips wide; eleven would be 430.
    WrapSegments(segments, 400, fixedWidth);
    EXPECT_EQ(describe(segments),
              QStringLiteral("^'%1' ^'%2' ^'%3'")
                  .arg(words.mid(0, 10).join(u' '), words.mid(10, 10).join(u' '), words.mid(20, 10).join(u' ')));
}

TEST(FormattedText, WrappingMeasuresEachCharacterABoundedNumberOfTimes)
{
    // Measuring the rest of the caption once per line made long served text freeze the ticker.
    QString caption;
    while (caption.size() < 40000)
        caption += QStringLiteral("lorem ipsum dolor sit amet ");
    qint64 measured = 0;
    const Measurer counting = [&](const QString& text, bool bold, bool italic) {
        measured += text.size();
        return fixedWidth(text, bold, italic);
    };
    QList<TextSegment> segments = ParseCaption(caption, {}, Default);
    WrapSegments(segments, 600, counting);
    EXPECT_GT(lineCount(segments), 500);
    EXPECT_LT(measured, 20 * caption.size());
}

TEST(FormattedText, HeightProbeCountsLineStarts)
{
    const struct
    {
        QString caption;
        double width;
        int lines;
    } cases[] = {
        {"one line", 1000, 1},  {"a<br>b<br>c", 1000, 3},
        {"<br>", 1000, 1}, // the tag and nothing after it
        {"aaa bbb ccc", 35, 3}, {"", 1000, 1},
    };
    for (const auto& c : cases) {
        QList<TextSegment> segments = ParseCaption(c.caption, {}, Default);
        WrapSegments(segments, c.width, fixedWidth);
        EXPECT_EQ(lineCount(segments), c.lines) << c.caption.toStdString();
    }
    EXPECT_EQ(BuildHeightProbe(ParseCaption("a<br>b", {}, Default)), QStringLiteral("ABCD\r\n"));
}

} // namespace
