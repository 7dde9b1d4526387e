/*
 * Maps byte counts, set through the Min, Max and Value properties or by name through setMember,
 * onto a fixed 0–1000 range of the underlying bar. Every setter stores its value and redraws
 * through showProgress.
 */
#include "ProgressBar.h"

#include <algorithm>

namespace {
// Byte counts do not fit the bar's own range; it shows parts in a thousand.
constexpr int kSteps = 1000;
} // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    QProgressBar::setRange(0, kSteps);
    QProgressBar::setValue(0);
    setTextVisible(false);
}

void ProgressBar::setMin(int value)
{
    m_min = value;
    showProgress();
}

void ProgressBar::setMax(int value)
{
    m_max = value;
    showProgress();
}

void ProgressBar::setValue(int value)
{
    m_value = value;
    showProgress();
}

void ProgressBar::setMember(const QString& member, float value)
{
    if (member.compare(QLatin1String("Min"), Qt::CaseInsensitive) == 0) {
        m_min = value;
    } else if (member.compare(QLatin1String("Max"), Qt::CaseInsensitive) == 0) {
        m_max = value;
    } else if (member.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0) {
        m_value = value;
    } else {
        return;
    }
    showProgress();
}

void ProgressBar::showProgress()
{
    const double span = m_max - m_min;
    // Value is clamped into Min..Max first: Min 0, Max 2000 and Value 500 give 0.25, shown as 250.
    // An empty or reversed span shows 0.
    const double part = span > 0 ? (std::clamp(m_value, m_min, m_max) - m_min) / span : 0;
    QProgressBar::setValue(static_cast<int>(part * kSteps));
}
