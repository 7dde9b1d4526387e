#include "TickerWindows.h"

#include "SkinnedForm.h"

#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

namespace {

class DesktopWindows : public TickerWindows
{
public:
    SkinnedForm* newBrowser(frmDesktop&) override { return nullptr; }
    SkinnedForm* newBoard() override { return nullptr; }
    void setModule(SkinnedForm*, int16_t) override {}
    void Board(SkinnedForm*) override {}
    SkinnedForm* boardWindow() override { return nullptr; }
    void setBoardWindow(SkinnedForm*) override {}
    void openPreferences(frmDesktop&) override {}

    void captionDrag(QWidget* window) override
    {
        if (window && window->windowHandle()) {
            window->windowHandle()->startSystemMove();
        }
    }

    bool trayAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
};

} // namespace

std::unique_ptr<TickerWindows> createDesktopWindows()
{
    return std::make_unique<DesktopWindows>();
}
