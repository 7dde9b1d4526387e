/*
 * Ties a frmDesktop to a GameInfo and a BoardCycle. The game label reads gBoard, the desktop's
 * module objects and its txt labels through lambdas, and the cycle gets the desktop's description
 * and its board busy flag.
 */
#include "DesktopBoard.h"

#include "MsgScroller.h"
#include "WindowBuilder.h"
#include "frmBar.h"
#include "frmDesktop.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

DesktopBoard::DesktopBoard(frmDesktop& desktop, BoardCycle::Services services)
    : m_desktop(desktop),
      m_game(GameInfo::Kind::Ticker, GameInfo::Window{[] { return gBoard; }, [this] { return moduleObjects(); },
                                                      [this](int k) { return m_desktop.txt()->at(k); }}),
      m_cycle(describeTickerWindow(desktop), desktop.BoardBusy, m_game, std::move(services))
{}

void DesktopBoard::connectLabels()
{
    ControlArray<ucFormattedLabel>& labels = *m_desktop.txt();
    for (int k = 1; k <= labels.UBound(); ++k) {
        ucFormattedLabel* label = labels.at(k);
        // Labels that are already connected are skipped, so running this after each build connects
        // each label only once.
        if (!label || m_connected.contains(label)) {
            continue;
        }
        m_connected.append(label);
        QObject::connect(label, &ucFormattedLabel::DoubleClick, label,
                         [this, label] { m_game.DoubleClick(ControlTag(label)); });
    }
    // An entry whose label was deleted turns null through QPointer and is dropped here.
    m_connected.removeAll(nullptr);
}

QList<ModuleObject> DesktopBoard::moduleObjects() const
{
    const qsizetype index = m_desktop.ModuleIndex;
    // An index outside gModules gives an empty list instead of failing.
    return index >= 0 && index < gModules.size() ? gModules.at(index).Objects : QList<ModuleObject>();
}
