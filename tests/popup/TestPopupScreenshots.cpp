// Pictures of the pop-ups for a person to look at; nothing is compared.
#include "DisplayMsg.h"
#include "PopupTestSupport.h"
#include "frmBalloon.h"
#include "frmVeskStyle.h"

#include <QDir>
#include <QPainter>

namespace {

// file() creates SCREENSHOT_DIR with any missing parents, then returns the given name inside it.
class PopupScreenshots : public PopupTest
{
protected:
    static QString file(const QString& name)
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        return QStringLiteral(SCREENSHOT_DIR "/") + name;
    }
};

TEST_F(PopupScreenshots, AlertWithTheDefaultColours)
{
    // The alert is created directly, without going through the class registry.
    InprocPtr<_DisplayMsg> display = DisplayMsg::create();
    // An empty result means the alert was shown; exactly one frmVeskStyle window must then exist.
    ASSERT_EQ(display->DisplayAlert(nullptr, QStringLiteral("You have a new message from the sportsbook."), 0),
              QString());
    const auto alerts = windowsOf<frmVeskStyle>();
    ASSERT_EQ(alerts.size(), 1);
    const QString path = file(QStringLiteral("popup-alert.png"));
    ASSERT_TRUE(alerts[0]->grab().save(path));
    std::cout << "wrote " << path.toStdString() << std::endl;
}

TEST_F(PopupScreenshots, BalloonWithTitleIconAndButtons)
{
    // The balloon is non-modal, so it comes back at once with its window still open.
    const auto balloon = frmBalloon::popUpBalloon({.Message = "The line on this game has moved.\nOpen the board?",
                                                   .title = "Line move",
                                                   .Icon = vbInformation,
                                                   .Button2 = true,
                                                   .Caption2 = "&Yes",
                                                   .Caption3 = "&No",
                                                   .vbMod = false});
    ASSERT_TRUE(balloon);
    // Outside the shape stays transparent, as on screen.
    const QImage face = balloon->grab().toImage();
    QImage shaped(face.size(), QImage::Format_ARGB32);
    shaped.fill(Qt::transparent);
    {
        QPainter p(&shaped);
        // grab() renders the full rectangle. Clipping to the widget's mask copies only the
        // balloon's shape onto the transparent image, so the corners and the area beside the tail
        // keep zero alpha.
        p.setClipRegion(balloon->mask());
        p.drawImage(0, 0, face);
    }
    const QString path = file(QStringLiteral("popup-balloon.png"));
    ASSERT_TRUE(shaped.save(path));
    std::cout << "wrote " << path.toStdString() << std::endl;
}

} // namespace
