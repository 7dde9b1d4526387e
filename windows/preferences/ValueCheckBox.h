#pragma once

#include <QCheckBox>

// A check box whose value is 0 unchecked, 1 checked or 2 grayed. A click checks an unchecked or
// grayed box and unchecks a checked one; only code sets the grayed state. valueChanged is raised
// by clicks and by code alike, and only when the value really changes.
class ValueCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit ValueCheckBox(const QString& text, QWidget* parent = nullptr);

    int value() const;
    // Values other than 0, 1 and 2 are ignored.
    void setValue(int value);

signals:
    void valueChanged(int value);

protected:
    void nextCheckState() override;
};
