/*
 * Writes betting-line numbers as marquee text and fills placeholders from program-wide globals.
 * The number formats share numberText for the digits and withHalves for the half sign.
 */
#include "LineFormat.h"

#include "mMain.h"

namespace {

// Shortest text of a single-precision value: 7 significant digits, no trailing zeros.
QString numberText(float value)
{
    if (value == 0.0f) {
        return QStringLiteral("0"); // never "-0"
    }
    // 'g' with precision 7 drops trailing zeros and switches to exponent form for very large
    // values: 2.5f gives "2.5", 1e8f gives "1e+08".
    return QString::number(static_cast<double>(value), 'g', 7);
}

QString withHalves(QString text)
{
    // Every ".5" is replaced, not only a final one: "-7.5" becomes "-7½" and "0.5" becomes "0½".
    return text.replace(QLatin1String(".5"), QString(QChar(0x00BD)));
}

} // namespace

QString FormatMoneyLine(int32_t Value)
{
    if (Value == 100) {
        return QStringLiteral("Ev");
    }
    const QString number = QString::number(Value);
    return Value >= 1 ? QLatin1Char('+') + number : number;
}

QString FormatSpread(float Value)
{
    if (Value == 0.0f) {
        return QStringLiteral("pk");
    }
    const QString number = numberText(Value);
    return withHalves(Value > 0.0f ? QLatin1Char('+') + number : number);
}

QString FormatHalfPoints(float Value)
{
    return withHalves(numberText(Value));
}

QString ReplacePlaceholders(const QString& Text)
{
    const std::pair<QLatin1String, QString> replacements[] = {
        {QLatin1String("%Season%"), gFootballCriteria},
        {QLatin1String("%Domain%"), gServerDomain},
        {QLatin1String("%Leagues%"), gOtherCriteria},
        {QLatin1String("%All%"), gOtherCriteria + QLatin1String(" Or ") + gFootballCriteria},
        {QLatin1String("%Code%"), gPromoCode},
        {QLatin1String("%Mac%"), gMachineID},
        {QLatin1String("%StoryID%"), QString::number(gStoryID)},
        {QLatin1String("%PromoID%"), QString::number(gPromoID)},
    };
    QString result = Text;
    for (const auto& [marker, value] : replacements) {
        // Replacements run in array order on the result so far, so a value that contains a later
        // marker, such as "%Code%" inside a criteria text, is expanded too.
        result.replace(marker, value, Qt::CaseInsensitive);
    }
    return result;
}
