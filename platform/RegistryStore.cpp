#include "RegistryStore.h"

#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <functional>
#include <utility>

namespace {

// Each wait for the store's lock, in milliseconds, before the next try.
constexpr int kLockRetryMs = 2;

struct Key
{
    QString path;
    QList<RegistryStore::Value> values;
};

using Keys = QList<Key>;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString normalised(const QString& key)
{
    QString k = key;
    while (k.endsWith(QLatin1Char('\\'))) {
        k.chop(1);
    }
    return k;
}

bool isChildOf(const QString& path, const QString& parent)
{
    return path.size() > parent.size() + 1 && path.at(parent.size()) == QLatin1Char('\\') &&
           sameName(path.left(parent.size()), parent) && !path.mid(parent.size() + 1).contains(QLatin1Char('\\'));
}

// Quoted text as in a .reg file: backslash, quote and line breaks are escaped.
QByteArray quote(const QString& s)
{
    QByteArray out = "\"";
    for (const char c : s.toUtf8()) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

// Reads a quoted text starting at pos; pos ends just after the closing quote.
std::optional<QString> unquote(const QByteArray& line, qsizetype& pos)
{
    if (pos >= line.size() || line[pos] != '"') {
        return std::nullopt;
    }
    QByteArray out;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return QString::fromUtf8(out);
        }
        if (c == '\\' && pos + 1 < line.size()) {
            const char e = line[++pos];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

QByteArray hexList(const QByteArray& data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += QByteArray(1, data[i]).toHex();
    }
    return out;
}

QByteArray formatValue(const RegistryStore::Value& v)
{
    QByteArray line = quote(v.name) + '=';
    if (v.type == RegistryStore::String) {
        return line + quote(QString::fromUtf8(v.data));
    }
    if (v.type == RegistryStore::DWord && v.data.size() == 4) {
        const quint32 n =
            quint8(v.data[0]) | quint8(v.data[1]) << 8 | quint8(v.data[2]) << 16 | quint32(quint8(v.data[3])) << 24;
        return line + "dword:" + QByteArray::number(n, 16).rightJustified(8, '0');
    }
    if (v.type == RegistryStore::Binary) {
        return line + "hex:" + hexList(v.data);
    }
    return line + "hex(" + QByteArray::number(v.type, 16) + "):" + hexList(v.data);
}

std::optional<RegistryStore::Value> parseValue(const QByteArray& line)
{
    qsizetype pos = 0;
    const std::optional<QString> name = unquote(line, pos);
    if (!name || pos >= line.size() || line[pos] != '=') {
        return std::nullopt;
    }
    ++pos;
    RegistryStore::Value v;
    v.name = *name;
    const QByteArray rest = line.mid(pos);
    if (rest.startsWith('"')) {
        qsizetype p = pos;
        const std::optional<QString> text = unquote(line, p);
        if (!text) {
            return std::nullopt;
        }
        v.type = RegistryStore::String;
        v.data = text->toUtf8();
        return v;
    }
    if (rest.startsWith("dword:")) {
        bool ok = false;
        const quint32 n = rest.mid(6).toUInt(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
        v.type = RegistryStore::DWord;
        v.data = QByteArray(4, '\0');
        for (int i = 0; i < 4; ++i) {
            v.data[i] = char((n >> (8 * i)) & 0xFF);
        }
        return v;
    }
    qsizetype colon = rest.indexOf(':');
    if (rest.startsWith("hex:")) {
        v.type = RegistryStore::Binary;
    } else if (rest.startsWith("hex(") && colon > 5) {
        bool ok = false;
        v.type = rest.mid(4, colon - 5).toUInt(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    v.data = QByteArray::fromHex(rest.mid(colon + 1).replace(',', QByteArray()));
    return v;
}

QByteArray readFile(const QString& fileName)
{
    return RegularFile::read(fileName).bytes;
}

Keys parse(const QByteArray& text)
{
    Keys keys;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            keys.append({QString::fromUtf8(line.mid(1, line.size() - 2)), {}});
        } else if (!keys.isEmpty() && line.startsWith('"')) {
            if (const auto v = parseValue(line)) {
                keys.last().values.append(*v);
            }
        }
    }
    return keys;
}

Keys load(const QString& fileName)
{
    return parse(readFile(fileName));
}

QByteArray format(const Keys& keys)
{
    QByteArray text;
    for (const Key& key : keys) {
        text += '[' + key.path.toUtf8() + "]\n";
        for (const RegistryStore::Value& v : key.values) {
            text += formatValue(v) + '\n';
        }
        text += '\n';
    }
    return text;
}

bool save(const QString& fileName, const QByteArray& text)
{
    QSaveFile out(fileName);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

qsizetype indexOf(const Keys& keys, const QString& path)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (sameName(keys[i].path, path)) {
            return i;
        }
    }
    return -1;
}

qsizetype ensureKey(Keys& keys, const QString& path)
{
    const qsizetype at = indexOf(keys, path);
    if (at >= 0) {
        return at;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash > 0) {
        ensureKey(keys, path.left(slash));
    }
    keys.append({path, {}});
    return keys.size() - 1;
}

enum class Outcome
{
    Refused,   // the change returned False
    Unchanged, // the change leaves the text as it is
    Changed,
};

// Applies the change to the text; the new text in changed.
Outcome apply(const QByteArray& text, const std::function<bool(Keys&)>& change, QByteArray& changed)
{
    Keys keys = parse(text);
    if (!change(keys)) {
        return Outcome::Refused;
    }
    changed = format(keys);
    return changed == text ? Outcome::Unchanged : Outcome::Changed;
}

// Reads, changes and writes the file under the store's lock. The change returns False to
// leave the file as it was. A change that leaves the text as it is writes nothing: every program
// start registers the same classes again, and a file rewritten each time looks changed to anyone
// who watches the folder. The first look needs no lock, as the file is only ever replaced whole.
bool update(const QString& fileName, const std::function<bool(Keys&)>& change)
{
    QByteArray changed;
    const RegularFile::Contents before = RegularFile::read(fileName);
    const Outcome seen = apply(before.bytes, change, changed);
    if (seen != Outcome::Changed) {
        return seen == Outcome::Unchanged;
    }
    // What stands in the file's place and cannot be read as a file is left as it is.
    if (before.state == RegularFile::State::Refused) {
        return false;
    }
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const QString lockName = fileName + QStringLiteral(".lock");
    // The lock reads a lock file it finds: a FIFO there would hold it up for ever.
    if (RegularFile::read(lockName).state == RegularFile::State::Refused) {
        return false;
    }
    QLockFile lock(lockName);
    // The ticker and the worker both write at start-up. A plain lock() first retries after 100 ms
    // (and longer each time) where the other's write takes a few: retry in short steps, as long.
    while (!lock.tryLock(kLockRetryMs)) {
        if (lock.error() != QLockFile::LockFailedError) {
            return false;
        }
    }
    // Again under the lock: another program may have written meanwhile.
    const RegularFile::Contents now = RegularFile::read(fileName);
    if (now.state == RegularFile::State::Refused) {
        return false;
    }
    const Outcome locked = apply(now.bytes, change, changed);
    return locked == Outcome::Changed ? save(fileName, changed) : locked == Outcome::Unchanged;
}

} // namespace

RegistryStore::RegistryStore(QString fileName) : m_fileName(std::move(fileName)) {}

QString RegistryStore::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/oddmark/registry");
}

bool RegistryStore::keyExists(const QString& key) const
{
    return indexOf(load(m_fileName), normalised(key)) >= 0;
}

bool RegistryStore::createKey(const QString& key)
{
    const QString path = normalised(key);
    if (path.isEmpty()) {
        return false;
    }
    return keyExists(path) || update(m_fileName, [&](Keys& keys) {
               ensureKey(keys, path);
               return true;
           });
}

QStringList RegistryStore::subKeys(const QString& key) const
{
    const QString path = normalised(key);
    QStringList names;
    for (const Key& k : load(m_fileName)) {
        if (isChildOf(k.path, path)) {
            names << k.path.mid(path.size() + 1);
        }
    }
    return names;
}

std::optional<QList<RegistryStore::Value>> RegistryStore::values(const QString& key) const
{
    const Keys keys = load(m_fileName);
    const qsizetype at = indexOf(keys, normalised(key));
    if (at < 0) {
        return std::nullopt;
    }
    return keys[at].values;
}

bool RegistryStore::setValue(const QString& key, const Value& value)
{
    const QString path = normalised(key);
    if (path.isEmpty()) {
        return false;
    }
    return update(m_fileName, [&](Keys& keys) {
        QList<Value>& values = keys[ensureKey(keys, path)].values;
        for (Value& v : values) {
            if (sameName(v.name, value.name)) {
                v = value;
                return true;
            }
        }
        values.append(value);
        return true;
    });
}

bool RegistryStore::deleteValue(const QString& key, const QString& name)
{
    const QString path = normalised(key);
    return update(m_fileName, [&](Keys& keys) {
        const qsizetype at = indexOf(keys, path);
        return at >= 0 && keys[at].values.removeIf([&](const Value& v) { return sameName(v.name, name); }) > 0;
    });
}

bool RegistryStore::deleteKey(const QString& key)
{
    const QString path = normalised(key);
    return update(m_fileName, [&](Keys& keys) {
        const qsizetype at = indexOf(keys, path);
        if (at < 0) {
            return false;
        }
        for (const Key& k : keys) {
            if (isChildOf(k.path, path)) {
                return false;
            }
        }
        keys.removeAt(at);
        return true;
    });
}
