#include "ProfileFile.h"

#include "RegularFile.h"

#include <QList>
#include <QSaveFile>

namespace ProfileFile {
namespace {

struct Lines
{
    QList<QByteArray> lines;
    QByteArray eol = "\n";
    bool refused = false; // there, but not a file that can be read: it reads as missing, and is not written
};

Lines readLines(const QString& fileName)
{
    Lines out;
    const RegularFile::Contents file = RegularFile::read(fileName);
    out.refused = file.state == RegularFile::State::Refused;
    const QByteArray& all = file.bytes;
    if (all.contains("\r\n")) {
        out.eol = "\r\n";
    }
    out.lines = all.split('\n');
    if (!out.lines.isEmpty() && out.lines.last().isEmpty()) {
        out.lines.removeLast();
    }
    // Every carriage return at a line's end goes: one left behind would make the next write's
    // "\n" look like "\r\n", and the file would change its line ends on a second write.
    for (QByteArray& line : out.lines) {
        while (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return out;
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or a null array for any other line.
QByteArray sectionOf(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('[')) {
        return {};
    }
    const qsizetype close = t.indexOf(']');
    if (close < 0) {
        return {};
    }
    const QByteArray name = t.mid(1, close - 1).trimmed();
    return name.isNull() ? QByteArray("") : name;
}

bool isComment(const QByteArray& trimmed)
{
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

struct KeyLine
{
    QByteArray key;
    QByteArray value;
};

bool splitKeyLine(const QByteArray& line, KeyLine& out)
{
    const QByteArray t = line.trimmed();
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0 || isComment(t)) {
        return false;
    }
    out.key = t.left(eq).trimmed();
    out.value = t.mid(eq + 1).trimmed();
    return true;
}

QByteArray unquote(const QByteArray& v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.mid(1, v.size() - 2);
    }
    return v;
}

QByteArray withoutBreaks(QByteArray s)
{
    s.replace('\r', QByteArray());
    s.replace('\n', QByteArray());
    return s;
}

// A section or key name as lines hold it: on one line, without surrounding blanks.
QByteArray cleanName(const QByteArray& name)
{
    return withoutBreaks(name).trimmed();
}

// Names a line cannot hold so that it reads back as the same section or key.
bool canWriteSection(const QByteArray& name)
{
    return !name.contains(']');
}

bool canWriteKey(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('=') && !name.startsWith('[') && !isComment(name);
}

// A value a reader would trim or unquote goes in quotes, which the reader takes off again.
QByteArray valueText(const QByteArray& value)
{
    return unquote(value.trimmed()) == value ? value : '"' + value + '"';
}

} // namespace

QByteArray getString(const QString& fileName, const QByteArray& section, const QByteArray& key,
                     const QByteArray& defaultValue, int bufferSize)
{
    QByteArray result = defaultValue.trimmed();
    const QByteArray cleanSection = cleanName(section);
    const QByteArray cleanKey = cleanName(key);
    const Lines file = readLines(fileName);
    bool inSection = false;
    for (const QByteArray& line : file.lines) {
        const QByteArray name = sectionOf(line);
        if (!name.isNull()) {
            if (inSection) {
                break;
            }
            inSection = sameName(name, cleanSection);
            continue;
        }
        KeyLine kv;
        if (inSection && splitKeyLine(line, kv) && sameName(kv.key, cleanKey)) {
            result = unquote(kv.value);
            break;
        }
    }
    if (bufferSize <= 0) {
        return {};
    }
    return result.left(bufferSize - 1);
}

bool writeString(const QString& fileName, const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const QByteArray cleanSection = cleanName(section);
    const QByteArray cleanKey = cleanName(key);
    if (!canWriteSection(cleanSection) || !canWriteKey(cleanKey) || fileName.isEmpty()) {
        return false;
    }
    const QByteArray newLine = cleanKey + '=' + valueText(withoutBreaks(value));

    Lines file = readLines(fileName);
    if (file.refused) {
        return false;
    }
    qsizetype sectionAt = -1;
    qsizetype insertAt = -1; // after the section's last non-blank line
    bool written = false;
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        const QByteArray name = sectionOf(file.lines[i]);
        if (!name.isNull()) {
            if (sectionAt >= 0) {
                break;
            }
            if (sameName(name, cleanSection)) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionAt < 0) {
            continue;
        }
        KeyLine kv;
        if (splitKeyLine(file.lines[i], kv) && sameName(kv.key, cleanKey)) {
            file.lines[i] = newLine;
            written = true;
            break;
        }
        if (!file.lines[i].trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    if (!written) {
        if (sectionAt >= 0) {
            file.lines.insert(insertAt, newLine);
        } else {
            file.lines.append('[' + cleanSection + ']');
            file.lines.append(newLine);
        }
    }

    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    for (const QByteArray& line : file.lines) {
        out.write(line);
        out.write(file.eol);
    }
    return out.commit();
}

} // namespace ProfileFile
