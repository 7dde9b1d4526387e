/*
 * Keeps a class registry in a RegistryStore, with the key layout that ClassRegistry.h describes.
 * The register methods write the class ID's server key, its ProgID link and the ProgID's link
 * back. The find methods read them into a ClassEntry, going from a ProgID to its class ID and then
 * to the class's keys. unregisterClass deletes whole key trees, removing the ProgID key only when
 * it still points back to the class being removed.
 */
#include "ClassRegistry.h"

namespace {

const QString kClasses = QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes");

QString classKey(const QString& classId)
{
    // For example, a class ID "{X}" gives "HKEY_CURRENT_USER\Software\Classes\CLSID\{X}".
    return kClasses + QStringLiteral("\\CLSID\\") + classId;
}

QString progIdKey(const QString& progId)
{
    return kClasses + QLatin1Char('\\') + progId;
}

RegistryStore::Value text(const QString& name, const QString& value)
{
    // Text is stored as UTF-8 bytes of type String; an empty name is the key's default value.
    return {name, RegistryStore::String, value.toUtf8()};
}

QString readText(const RegistryStore& store, const QString& key, const QString& name)
{
    const auto values = store.values(key);
    if (!values)
        return {};
    for (const RegistryStore::Value& value : *values) {
        // Value names match without regard to case, and values of any other type are passed over,
        // so they read as empty.
        if (value.name.compare(name, Qt::CaseInsensitive) == 0 && value.type == RegistryStore::String)
            return QString::fromUtf8(value.data);
    }
    return {};
}

// Deletes a key with everything below it.
void deleteTree(RegistryStore& store, const QString& key)
{
    // Subkeys go first, depth first, so each key is empty by the time it is deleted.
    for (const QString& sub : store.subKeys(key))
        deleteTree(store, key + QLatin1Char('\\') + sub);
    store.deleteKey(key);
}

} // namespace

ClassRegistry::ClassRegistry(RegistryStore store) : m_store(std::move(store)) {}

bool ClassRegistry::registerInproc(const QString& classId, const QString& progId, const QString& libraryPath)
{
    const QString key = classKey(classId);
    // The && chain stops at the first failed write; keys written before it stay in place.
    return m_store.setValue(key + QStringLiteral("\\InprocServer32"), text({}, libraryPath)) &&
           m_store.setValue(key + QStringLiteral("\\ProgID"), text({}, progId)) &&
           m_store.setValue(progIdKey(progId) + QStringLiteral("\\CLSID"), text({}, classId));
}

bool ClassRegistry::registerLocal(const QString& classId, const QString& progId, const QString& programPath,
                                  const QString& busName)
{
    const QString key = classKey(classId);
    const QString server = key + QStringLiteral("\\LocalServer32");
    // The program path and the bus name are two values on the same LocalServer32 key: the default
    // one and "BusName".
    return m_store.setValue(server, text({}, programPath)) &&
           m_store.setValue(server, text(QStringLiteral("BusName"), busName)) &&
           m_store.setValue(key + QStringLiteral("\\ProgID"), text({}, progId)) &&
           m_store.setValue(progIdKey(progId) + QStringLiteral("\\CLSID"), text({}, classId));
}

bool ClassRegistry::unregisterClass(const QString& classId)
{
    const QString key = classKey(classId);
    const QString progId = readText(m_store, key + QStringLiteral("\\ProgID"), {});
    // If the ProgID has since been registered to another class, its key is kept, so that class
    // stays reachable by ProgID.
    if (!progId.isEmpty() &&
        readText(m_store, progIdKey(progId) + QStringLiteral("\\CLSID"), {}).compare(classId, Qt::CaseInsensitive) == 0)
        deleteTree(m_store, progIdKey(progId));
    deleteTree(m_store, key);
    // Success is judged by the class key being gone, whatever the individual deletes reported.
    return !m_store.keyExists(key);
}

std::optional<ClassEntry> ClassRegistry::findByClassId(const QString& classId) const
{
    const QString key = classKey(classId);
    // An empty ID is turned away because it would name the CLSID key itself.
    if (classId.isEmpty() || !m_store.keyExists(key))
        return std::nullopt;
    ClassEntry entry;
    entry.classId = classId;
    entry.progId = readText(m_store, key + QStringLiteral("\\ProgID"), {});
    entry.libraryPath = readText(m_store, key + QStringLiteral("\\InprocServer32"), {});
    // Both server paths are read, and the one that was never registered comes back empty.
    entry.programPath = readText(m_store, key + QStringLiteral("\\LocalServer32"), {});
    entry.busName = readText(m_store, key + QStringLiteral("\\LocalServer32"), QStringLiteral("BusName"));
    return entry;
}

std::optional<ClassEntry> ClassRegistry::findByProgId(const QString& progId) const
{
    if (progId.isEmpty())
        return std::nullopt;
    // A missing ProgID key or an empty default value both mean the class is not found.
    const QString classId = readText(m_store, progIdKey(progId) + QStringLiteral("\\CLSID"), {});
    if (classId.isEmpty())
        return std::nullopt;
    return findByClassId(classId);
}
