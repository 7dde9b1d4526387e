#include "LabelFades.h"

#include "Pump.h"
#include "Routines.h"
#include "WinColor.h"
#include "ucFormattedLabel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

std::function<void()>& installedPause()
{
    static std::function<void()> pause;
    return pause;
}

void stepPause()
{
    if (const auto& pause = installedPause()) {
        pause();
        return;
    }
    // The wait runs the event loop, so the lines keep scrolling and paints happen meanwhile.
    if (QCoreApplication::instance()) {
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
        return;
    }
    QThread::msleep(5);
    Pump::pumpMessages();
}

// A label's colours are often system colours (button face); mix their RGB, not their index.
quint32 blend(quint32 from, quint32 to, int percent)
{
    return static_cast<quint32>(BlendColor(static_cast<int32_t>(WinColor::resolve(from)),
                                           static_cast<int32_t>(WinColor::resolve(to)), static_cast<int16_t>(percent)));
}

constexpr int StepPercent = 5;
// 21 steps: the blend stops at 100 %, so the last two give the same colour.
constexpr int LastPercent = 105;

} // namespace

void FadeOutLabel(quint32 Color, ucFormattedLabel* Label)
{
    const QPointer<ucFormattedLabel> label(Label);
    if (!label) {
        return;
    }
    if (!label->Caption().isEmpty()) {
        for (int p = StepPercent; p <= LastPercent; p += StepPercent) {
            // The background is read at every step so that a change during the fade is followed.
            label->setForeColor(blend(Color, label->BackColor(), p));
            stepPause();
            if (!label) {
                return;
            }
        }
    }
    label->setForeColor(label->BackColor());
}

void FadeInLabel(quint32 Color, ucFormattedLabel* Label)
{
    const QPointer<ucFormattedLabel> label(Label);
    if (!label) {
        return;
    }
    for (int p = StepPercent; p <= LastPercent; p += StepPercent) {
        label->setForeColor(blend(label->BackColor(), Color, p));
        stepPause();
        if (!label) {
            return;
        }
    }
    label->setForeColor(Color);
}

namespace LabelFades {

void setStepPause(std::function<void()> pause)
{
    installedPause() = std::move(pause);
}

} // namespace LabelFades
