// INI files: a file of any content, then one write of a section, key and value from the input.
// A written value reads back (less its line breaks), every other key reads as before, and the
// same write again changes no byte.
#include "FuzzInput.h"
#include "ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <utility>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& content)
{
    QFile f(path);
    fuzzCheck(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
    f.write(content);
}

QByteArray withoutBreaks(QByteArray s)
{
    return s.replace('\r', QByteArray()).replace('\n', QByteArray());
}

// Every name that could be a section or a key of the file, and a few that are not; asking
// about more pairs than exist is harmless.
QList<std::pair<QByteArray, QByteArray>> namesIn(const QByteArray& content)
{
    QList<QByteArray> sections{"", "missing"};
    QList<QByteArray> keys{"missing"};
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[') && sections.size() < 6)
            sections.append(line.mid(1, line.indexOf(']') - 1));
        else if (line.contains('=') && keys.size() < 6)
            keys.append(line.left(line.indexOf('=')));
    }
    QList<std::pair<QByteArray, QByteArray>> pairs;
    for (const QByteArray& s : sections) {
        for (const QByteArray& k : keys)
            pairs.append({s, k});
    }
    return pairs;
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

const QByteArray kMissing = "\x01missing";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("test.ini"));
    FuzzInput in(data, size);
    const QByteArray section = in.line();
    const QByteArray key = in.line();
    const QByteArray value = in.line().replace('\\', '\n'); // "\" stands for a line break
    const QByteArray content = in.rest();
    writeAll(file, content);

    const auto pairs = namesIn(content);
    QList<QByteArray> before;
    for (const auto& [s, k] : pairs)
        before.append(ProfileFile::getString(file, s, k, kMissing, 1 << 20));

    if (!ProfileFile::writeString(file, section, key, value)) {
        fuzzCheck(readAll(file) == content, "a refused write leaves the file as it was");
        return 0;
    }
    const QByteArray once = readAll(file);
    fuzzCheck(ProfileFile::getString(file, section, key, kMissing, 1 << 20) == withoutBreaks(value),
              "a written value reads back");
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const auto& [s, k] = pairs[i];
        if (sameName(withoutBreaks(s), withoutBreaks(section)) && sameName(withoutBreaks(k), withoutBreaks(key)))
            continue;
        fuzzCheck(ProfileFile::getString(file, s, k, kMissing, 1 << 20) == before[i], "other keys stay as they were");
    }
    fuzzCheck(ProfileFile::writeString(file, section, key, value), "the same write works again");
    fuzzCheck(readAll(file) == once, "writing the same value again changes nothing");
    return 0;
}
