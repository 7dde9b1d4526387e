#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// A user control's saved properties: a named property set. Each saved property has a key (not
// always the property's name) and a default that stands for a missing key. Keys match without
// regard to case. The window builder fills a bag and hands it to the control.
class PropertyBag
{
public:
    PropertyBag() = default;
    explicit PropertyBag(const QVariantMap& values);

    // The stored value, or `defaultValue` when the key is missing.
    QVariant ReadProperty(const QString& key, const QVariant& defaultValue = {}) const;
    // Stores the value; a value equal to its default is not stored (the key is removed).
    void WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue = {});

    bool contains(const QString& key) const;
    QVariantMap values() const { return m_values; }

private:
    QString findKey(const QString& key) const;

    QVariantMap m_values;
};
