/*
 * Holds named values in a QVariantMap, where keys are found by exact spelling first and otherwise
 * without regard to case. Reads fall back to a given default, and writes leave a value out when it
 * equals its valid default.
 */
#include "PropertyBag.h"

PropertyBag::PropertyBag(const QVariantMap& values) : m_values(values) {}

QString PropertyBag::findKey(const QString& key) const
{
    if (m_values.contains(key))
        return key;
    // Among keys that differ only in case, the first one in the map's order is used.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return {};
}

QVariant PropertyBag::ReadProperty(const QString& key, const QVariant& defaultValue) const
{
    const QString found = findKey(key);
    return found.isEmpty() ? defaultValue : m_values.value(found);
}

void PropertyBag::WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue)
{
    const QString found = findKey(key);
    if (!found.isEmpty())
        m_values.remove(found);
    // With an invalid default every value is stored; a value equal to its valid default is left
    // out, and reading it with the same default brings that default back.
    if (!(defaultValue.isValid() && value == defaultValue))
        m_values.insert(key, value);
}

bool PropertyBag::contains(const QString& key) const
{
    return !findKey(key).isEmpty();
}
