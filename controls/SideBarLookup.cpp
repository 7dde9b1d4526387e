/*
 * Turns a lookup value into the numeric index it stands for, or into nothing when it has to be
 * searched as a key. The lookup template in the header uses the result to choose between an index
 * lookup and a key search.
 */
#include "SideBarLookup.h"

#include <QLocale>

namespace SideBarLookup {

std::optional<double> asNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0.0;
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar: {
        bool ok = false;
        // The C locale always reads '.' as the decimal point, whatever the user's locale. Blanks
        // around the text are dropped, so " 3 " is index 3, and a text that parses to a non-finite
        // value counts as a key.
        const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (ok && std::isfinite(number)) {
            return number;
        }
        return std::nullopt;
    }
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && std::isfinite(number)) {
        return number;
    }
    return std::nullopt;
}

} // namespace SideBarLookup
