#pragma once

#include "ProgressTarget.h"

#include <QProgressBar>

// A progress bar that downloads drive by property name: Min, Max and Value (in bytes), in
// this process through ProgressTarget and from the worker through the properties.
class ProgressBar : public QProgressBar, public ProgressTarget
{
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE setMin)
    Q_PROPERTY(int Max READ Max WRITE setMax)
    Q_PROPERTY(int Value READ Value WRITE setValue)

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    int Min() const { return static_cast<int>(m_min); }
    int Max() const { return static_cast<int>(m_max); }
    int Value() const { return static_cast<int>(m_value); }
    void setMin(int value);
    void setMax(int value);
    void setValue(int value);

    void setMember(const QString& member, float value) override;

private:
    // Shows the byte counts on the bar's own range.
    void showProgress();

    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
};
