#pragma once

#include "XmlDocument.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringView>
#include <QVarLengthArray>

// Rows are counted in 16 bits: a result with more rows than this counts as a failed parse.
inline constexpr qsizetype kMaxResultRows = 32766;

// The container of a service result's rows: the first child of the element named ResultName
// (any case), found only along the chain of first children below the document node, pumping
// window messages at each step. Null when there is no document, no such element or it has no
// child (the worker's "Error" document, for example).
XmlNode FindResultContainer(const XmlDocument* Document, QLatin1StringView ResultName);

// True for an element; text and comments between rows are not rows.
bool IsElementNode(const XmlNode& Node);

// A served name or value as the UTF-8 bytes it was read as and as UTF-16 on demand: plain ASCII
// (nearly every name and value) is compared as bytes and widened into a buffer kept from one use
// to the next; anything else is decoded as QString::fromUtf8 decodes it. The same text as
// nodeName() or nodeValue() gives, without allocating for each one.
class ServedText
{
public:
    // NUL-terminated UTF-8, as the document holds it.
    void assign(const char* utf8);
    QByteArrayView utf8() const { return m_utf8; }
    bool isAscii() const { return m_ascii; }
    // Length in UTF-16 code units, as the decoded string's size().
    qsizetype size() const { return m_ascii ? m_utf8.size() : m_decoded.size(); }
    // Valid until the next assign().
    QStringView view() const;

private:
    QByteArrayView m_utf8;
    QString m_decoded;
    mutable QVarLengthArray<char16_t, 128> m_buffer;
    mutable bool m_widened = false;
    bool m_ascii = true;
};

// Whether the name equals `expected` without regard to case, judged as QString's compare judges
// it (a character outside ASCII may fold to an ASCII letter).
bool SameServedName(const ServedText& Name, QLatin1StringView Expected);
bool SameServedName(QByteArrayView Utf8Name, QLatin1StringView Expected);
