/*
 * Maps the tri-state check box to the numbers 0, 1 and 2. It narrows a click to checked and
 * unchecked, and re-emits every state change as valueChanged with the new number.
 */
#include "ValueCheckBox.h"

ValueCheckBox::ValueCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    // stateChanged fires on real changes only, whether they come from a click or from
    // setCheckState.
    connect(this, &QCheckBox::stateChanged, this, [this] { emit valueChanged(value()); });
}

int ValueCheckBox::value() const
{
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void ValueCheckBox::setValue(int value)
{
    switch (value) {
    case 0:
        setCheckState(Qt::Unchecked);
        break;
    case 1:
        setCheckState(Qt::Checked);
        break;
    case 2:
        setCheckState(Qt::PartiallyChecked);
        break;
    default:
        break;
    }
}

void ValueCheckBox::nextCheckState()
{
    // A grayed box (PartiallyChecked) becomes checked on a click.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
