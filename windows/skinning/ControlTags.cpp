/*
 * Reads the "Reference" pair from a marquee line's or label's Tag and uses it to find the object
 * it points to, and so that object's Action. findByAction scans controls 1 to Highest through that
 * lookup and returns the first one whose Action matches.
 */
#include "ControlTags.h"

#include "Conversions.h"
#include "Pump.h"

#include <QStringList>

namespace ControlTags {

std::optional<int> referenceIndex(const QString& Tag)
{
    const QStringList pairs = Tag.split(u';');
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        const QStringView key = eq < 0 ? QStringView(pair) : QStringView(pair).left(eq);
        // The first pair whose key matches decides the result: a missing "=" or a bad value
        // returns nothing, and no later Reference pair is read.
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

std::optional<int32_t> referencedAction(const QString& Tag, const QList<ModuleObject>& Objects)
{
    const std::optional<int> reference = referenceIndex(Tag);
    // Reference counts from 1, so with three objects "Reference=3" reads Objects[2], while 0 or 4
    // gives nothing.
    if (!reference || *reference < 1 || *reference > Objects.size()) {
        return std::nullopt;
    }
    return Objects.at(*reference - 1).Action;
}

int findByAction(int Highest, const std::function<QString(int k)>& TagOf,
                 const std::function<QList<ModuleObject>()>& Objects, int32_t Action)
{
    for (int k = 1; k <= Highest; ++k) {
        Pump::pumpMessages();
        // An empty optional never equals Action, so a control without a valid reference is passed
        // over.
        if (referencedAction(TagOf(k), Objects()) == Action) {
            return k;
        }
    }
    return 0;
}

} // namespace ControlTags
