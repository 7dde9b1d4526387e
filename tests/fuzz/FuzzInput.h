#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Takes a fuzz input apart piece by piece; a read past the end gives zeros or nothing.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    // Up to the next '\n' (not included), or the rest.
    QByteArray line()
    {
        const size_t start = m_at;
        while (m_at < m_size && m_data[m_at] != '\n')
            ++m_at;
        QByteArray out(reinterpret_cast<const char*>(m_data + start), qsizetype(m_at - start));
        if (m_at < m_size)
            ++m_at;
        return out;
    }
    QByteArray rest()
    {
        QByteArray out(reinterpret_cast<const char*>(m_data + m_at), qsizetype(m_size - m_at));
        m_at = m_size;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A property that does not hold is a finding: say which and stop, so the fuzzer keeps the input.
inline void fuzzCheck(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz property failed: %s\n", what);
        std::abort();
    }
}

// Line breaks shown as escapes, so a difference in them is visible.
inline QString shown(QString text)
{
    return text.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
}

// The same for two texts that must be equal; the part where they differ is printed.
inline void fuzzCheckEqual(const QString& a, const QString& b, const char* what)
{
    if (a != b) {
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        const qsizetype from = std::max<qsizetype>(0, at - 60);
        std::fprintf(stderr, "they differ at %lld:\n%s\n%s\n", static_cast<long long>(at),
                     qPrintable(shown(a.mid(from, 120))), qPrintable(shown(b.mid(from, 120))));
    }
    fuzzCheck(a == b, what);
}
