#include "WindowsFixture.h"
#include "clsBarItem.h"
#include "clsBarNode.h"
#include "frmPreferences.h"
#include "uSideBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Each page as the user sees it on a real display, for a person to look at; written to
// SCREENSHOT_DIR/preferences-N.png. A grayed box and a disabled voice list show on their pages.
TEST_F(WindowsFixture, EachPageIsDrawnOnTheDisplay)
{
    writeSettings("[General]\nDisplayLogo=2\n[Alerts]\nPlayLineMove=0\n[Sports]\nBasketball=0\n");
    QDir().mkpath(SCREENSHOT_DIR);
    QPointer<frmPreferences> dialog = new frmPreferences();
    dialog->show();
    for (int page = 1; page <= 5; ++page) {
        dialog->usbPref_Click(dialog->usbPref->Bar(0)->Item(page - 1));
        QApplication::processEvents();
        ASSERT_EQ(dialog->currentPage(), page);
        // Every caption fits its control, and no two controls of the page overlap.
        const QList<QWidget*> controls = dialog->findChildren<QGroupBox*>().at(page - 1)->findChildren<QWidget*>(
            QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* a : controls) {
            if (qobject_cast<QLabel*>(a) || qobject_cast<QCheckBox*>(a)) {
                EXPECT_LE(frmPreferences::drawnWidth(a), a->width()) << a->property("text").toString().toStdString();
            }
            for (QWidget* b : controls) {
                EXPECT_TRUE(a == b || !a->geometry().intersects(b->geometry()))
                    << a->property("text").toString().toStdString() << " / "
                    << b->property("text").toString().toStdString();
            }
        }
        const QImage shot = dialog->grab().toImage();
        EXPECT_EQ(shot.size(), QSize(481, 398));
        EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/preferences-%1.png").arg(page)));
    }
    delete dialog;
}

} // namespace
