#pragma once

#include "RegistryStore.h"

#include <QString>

#include <optional>

// Our class registry: a class ID and its ProgID lead to an in-process server (a shared library)
// or an out-of-process server (a program that owns a session-bus name). Kept in the registry
// store under HKEY_CURRENT_USER\Software\Classes, laid out as the Windows class registry is:
//   Classes\<ProgID>\CLSID                  "" = class ID
//   Classes\CLSID\<class ID>\ProgID         "" = ProgID
//   Classes\CLSID\<class ID>\InprocServer32 "" = library path
//   Classes\CLSID\<class ID>\LocalServer32  "" = program path, "BusName" = bus name
struct ClassEntry
{
    QString classId; // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
    QString progId;
    QString libraryPath; // in-process server
    QString programPath; // out-of-process server
    QString busName;
};

class ClassRegistry
{
public:
    explicit ClassRegistry(RegistryStore store = RegistryStore());

    bool registerInproc(const QString& classId, const QString& progId, const QString& libraryPath);
    bool registerLocal(const QString& classId, const QString& progId, const QString& programPath,
                       const QString& busName);
    // Removes the class's keys and its ProgID's key (when that still names this class).
    bool unregisterClass(const QString& classId);

    std::optional<ClassEntry> findByClassId(const QString& classId) const;
    std::optional<ClassEntry> findByProgId(const QString& progId) const;

private:
    RegistryStore m_store;
};
