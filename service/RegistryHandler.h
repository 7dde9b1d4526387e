#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>

inline constexpr int32_t HKEY_CLASSES_ROOT = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t HKEY_CURRENT_USER = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t HKEY_LOCAL_MACHINE = static_cast<int32_t>(0x80000002u);
inline constexpr int32_t HKEY_USERS = static_cast<int32_t>(0x80000003u);

// A registry value as the callers see it: nothing, text, a Boolean or a 32-bit integer.
using RegValue = std::variant<std::monostate, QString, bool, int32_t>;

// Reads and writes the registry store. Keeps no state: each call opens the store anew.
class RegistryHandler
{
public:
    RegistryHandler();
    // A handler over another store file (tests).
    explicit RegistryHandler(QString storeFileName);

    // Text is written as a string, a Boolean as one byte (FF or 0), an integer as a DWORD.
    // Returns an empty text.
    QString WriteRegValue(int32_t vhRootKey, const QString& vstrKeyName, const QString& vstrValueName,
                          const RegValue& vvntValue);
    // The first value of that name (any case) whose type is text, binary or DWORD; nothing
    // when the key or value is missing.
    RegValue GetRegValue(int32_t RootKey, const QString& sKey, const QString& sValueName) const;
    QStringList EnumKeys(int32_t RootKey, const QString& sKey) const;
    // Deletes the key with every key below it.
    void DeleteKey(int32_t RootKey, const QString& sKey);
    void DeleteValue(int32_t RootKey, const QString& sKey, const QString& sValueName);
    QStringList EnumValues(int32_t RootKey, const QString& sKey) const;

private:
    QString m_storeFileName;
};
