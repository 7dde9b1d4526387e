/*
 * Maps the handler's registry calls onto a RegistryStore file: each call turns the root constant
 * and key into one full path such as "HKEY_CURRENT_USER\Software\X", opens a fresh RegistryStore
 * on the handler's file, and converts between RegValue and the store's typed bytes. Text is kept
 * as UTF-8, a Boolean as one byte, an integer as four little-endian bytes. A root outside the four
 * known ones gives an empty path, and every call then does nothing or returns an empty result.
 */
#include "RegistryHandler.h"

#include "RegistryStore.h"

#include <utility>

namespace {

QString rootName(int32_t root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    default:
        return {};
    }
}

// The full path of a key, or an empty text for an unknown root.
QString keyPath(int32_t root, const QString& key)
{
    const QString name = rootName(root);
    if (name.isEmpty()) {
        return {};
    }
    // An empty key names the root itself.
    return key.isEmpty() ? name : name + QLatin1Char('\\') + key;
}

} // namespace

RegistryHandler::RegistryHandler() : m_storeFileName(RegistryStore::defaultFileName()) {}

RegistryHandler::RegistryHandler(QString storeFileName) : m_storeFileName(std::move(storeFileName)) {}

QString RegistryHandler::WriteRegValue(int32_t vhRootKey, const QString& vstrKeyName, const QString& vstrValueName,
                                       const RegValue& vvntValue)
{
    const QString path = keyPath(vhRootKey, vstrKeyName);
    if (path.isEmpty()) {
        return {};
    }
    RegistryStore::Value v;
    v.name = vstrValueName;
    if (const auto* text = std::get_if<QString>(&vvntValue)) {
        v.type = RegistryStore::String;
        v.data = text->toUtf8();
    } else if (const auto* flag = std::get_if<bool>(&vvntValue)) {
        v.type = RegistryStore::Binary;
        // True is stored as 0xFF; GetRegValue reads any non-zero first byte as true.
        v.data = QByteArray(1, *flag ? char(0xFF) : char(0));
    } else if (const auto* number = std::get_if<int32_t>(&vvntValue)) {
        v.type = RegistryStore::DWord;
        v.data = QByteArray(4, '\0');
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first: -2 (0xFFFFFFFE) is stored as FE FF FF FF.
            v.data[i] = char((static_cast<uint32_t>(*number) >> (8 * i)) & 0xFF);
        }
    } else {
        // A RegValue that holds nothing writes nothing.
        return {};
    }
    RegistryStore(m_storeFileName).setValue(path, v);
    return {};
}

RegValue RegistryHandler::GetRegValue(int32_t RootKey, const QString& sKey, const QString& sValueName) const
{
    const QString path = keyPath(RootKey, sKey);
    if (path.isEmpty()) {
        return {};
    }
    const auto values = RegistryStore(m_storeFileName).values(path);
    if (!values) {
        return {};
    }
    for (const RegistryStore::Value& v : *values) {
        if (v.name.compare(sValueName, Qt::CaseInsensitive) != 0) {
            continue;
        }
        switch (v.type) {
        case RegistryStore::String:
            return QString::fromUtf8(v.data);
        case RegistryStore::Binary:
            // An empty binary value reads as false.
            return !v.data.isEmpty() && v.data[0] != 0;
        case RegistryStore::DWord: {
            uint32_t n = 0;
            // A DWORD with fewer than four bytes reads the ones it has and takes the rest as zero;
            // bytes past the fourth are ignored.
            for (qsizetype i = 0; i < 4 && i < v.data.size(); ++i) {
                n |= uint32_t(uint8_t(v.data[i])) << (8 * i);
            }
            return static_cast<int32_t>(n);
        }
        default:
            break; // another type: look further
        }
    }
    return {};
}

QStringList RegistryHandler::EnumKeys(int32_t RootKey, const QString& sKey) const
{
    const QString path = keyPath(RootKey, sKey);
    return path.isEmpty() ? QStringList() : RegistryStore(m_storeFileName).subKeys(path);
}

void RegistryHandler::DeleteKey(int32_t RootKey, const QString& sKey)
{
    const QString top = keyPath(RootKey, sKey);
    // An empty sKey would name the whole root, so nothing is deleted then.
    if (top.isEmpty() || sKey.isEmpty()) {
        return;
    }
    RegistryStore store(m_storeFileName);
    // Depth first: descend into the first sub-key until a leaf, delete it, climb back.
    QString current = top;
    // For A holding B holding C, current goes down to A\B\C, C is deleted, current climbs to A\B,
    // which now has no children and is deleted, then A; deleting top ends the loop.
    while (store.keyExists(top)) {
        const QStringList children = store.subKeys(current);
        if (!children.isEmpty()) {
            current += QLatin1Char('\\') + children.first();
            continue;
        }
        // A failed delete ends the walk at once and leaves the remaining keys; without this return
        // the loop would retry the same leaf forever.
        if (!store.deleteKey(current)) {
            return;
        }
        current = current.left(current.lastIndexOf(QLatin1Char('\\')));
    }
}

void RegistryHandler::DeleteValue(int32_t RootKey, const QString& sKey, const QString& sValueName)
{
    const QString path = keyPath(RootKey, sKey);
    if (!path.isEmpty()) {
        RegistryStore(m_storeFileName).deleteValue(path, sValueName);
    }
}

QStringList RegistryHandler::EnumValues(int32_t RootKey, const QString& sKey) const
{
    QStringList names;
    const QString path = keyPath(RootKey, sKey);
    if (path.isEmpty()) {
        return names;
    }
    // A missing key gives no values and so an empty list.
    if (const auto values = RegistryStore(m_storeFileName).values(path)) {
        for (const RegistryStore::Value& v : *values) {
            names << v.name;
        }
    }
    return names;
}
