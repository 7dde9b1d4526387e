#include "ControlTags.h"

#include "Conversions.h"

#include <QStringList>

namespace ControlTags {

std::optional<int> referenceIndex(const QString& Tag)
{
    const QStringList pairs = Tag.split(u';');
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        const QStringView key = eq < 0 ? QStringView(pair) : QStringView(pair).left(eq);
        if (key.compare(QLatin1String("Reference"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (eq < 0) {
            return std::nullopt;
        }
        const auto value = Conversions::toWholeNumber(QStringView(pair).mid(eq + 1));
        if (!value) {
            return std::nullopt;
        }
        return static_cast<int>(*value);
    }
    return std::nullopt;
}

} // namespace ControlTags
