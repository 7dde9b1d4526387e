// The preferences dialog over a real ticker window against the demo sportsbook: the worker runs
// in the test's process, the dialog's service calls go to the demo server.
#include "BoardCycle.h"
#include "ControlTags.h"
#include "CycleTestSupport.h"
#include "DemoServer.h"
#include "DemoTestServer.h"
#include "MsgBox.h"
#include "MsgScroller.h"
#include "PreferencesSeam.h"
#include "WindowBuilder.h"
#include "clsBarItem.h"
#include "clsBarNode.h"
#include "frmDesktop.h"
#include "frmPreferences.h"
#include "mMain.h"
#include "uSideBar.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The ticker's marquee line of the object with the action.
MsgScroller* lineWithAction(frmDesktop& desktop, int action)
{
    // The ticker's marquee lines refer to entries of the most recently loaded module.
    const QList<ModuleObject>& objects = gModules.last().Objects;
    // Marquee lines are numbered from 1 up to UBound inclusive.
    for (int i = 1; i <= desktop.mqMarquee()->UBound(); ++i) {
        MsgScroller* line = desktop.mqMarquee()->at(i);
        const auto reference = line ? ControlTags::referenceIndex(ControlTag(line)) : std::nullopt;
        // References are 1-based, so reference 3 names objects[2]; the bounds check skips lines
        // whose reference falls outside the object list.
        if (reference && *reference >= 1 && *reference <= objects.size() && objects[*reference - 1].Action == action) {
            return line;
        }
    }
    // Returning nullptr when no line carries the action lets the caller's ASSERT stop the test.
    return nullptr;
}

TEST(PreferencesEndToEnd, TheDialogChangesTheRunningTickerAndReachesTheService)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CycleTestSupport::useProgramFolder(folder.path());
    // The wait for each answer: one a busy machine cannot use up.
    gTimeOut = 120;
    // The same serial is the key the customer is looked up by after registering.
    gVolumeSerial = "1A2B-3C4D";
    std::unique_ptr<DemoServer> server;
    ASSERT_NO_FATAL_FAILURE(DemoTestServer::start(server));
    CycleTestSupport::useSportsbook(server->baseUrl());
    QStringList boxes;
    // Each message box's text is recorded and answered Ok at once, so no modal box waits for
    // input.
    MsgBox::setHandler([&](const MsgBox::Request& r) {
        boxes << r.text;
        return MsgBox::Ok;
    });

    // The worker factory yields an in-process worker, so the cycle runs in this process.
    auto desktop = std::make_unique<frmDesktop>(
        frmDesktop::Services{[] { return std::make_unique<CycleTestSupport::InProcessWorker>(); }, {}});
    desktop->setModule(100);
    // Stopping both timers keeps them from firing while the checks below run.
    desktop->tmBoard.stop();
    desktop->tmMessages.stop();
    desktop->show();
    gDesktopForm = desktop.get();
    MsgScroller* line = lineWithAction(*desktop, BoardCycle::LineMovesAction);
    ASSERT_TRUE(line);

    frmPreferences::installOpener();
    PreferencesSeam::open(desktop.get(), false);
    auto* dialog = desktop->findChild<frmPreferences*>();
    ASSERT_TRUE(dialog);

    dialog->usbPref_Click(dialog->usbPref->Bar(0)->Item(1));
    // Index 4 is expected to become scroll speed 5 on the line found above.
    dialog->cboSpeedLine->setCurrentIndex(4);
    dialog->cmdGeneral->click();
    EXPECT_EQ(line->ScrollSpeed(), 5);

    dialog->usbPref_Click(dialog->usbPref->Bar(0)->Item(0));
    dialog->txtFirstName->setText("Ada");
    dialog->txtLastName->setText("Byron");
    dialog->txtEMail->setText("ada@example.com");
    dialog->txtCD->setText("PROMO7");
    dialog->cmdPersonal->click();
    EXPECT_EQ(boxes, QStringList{"Thanks you for registering with Oddmark"});
    // Exactly one updateCustomer call must reach the demo server.
    EXPECT_EQ(server->requestLog().filter("updateCustomer").size(), 1);
    const std::optional<DemoCustomer> customer = server->sportsbook().customer("1A2B-3C4D");
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->firstName, "Ada");

    dialog->cmdClose->click();
    // The global is cleared before the desktop is destroyed, so nothing reaches a freed form
    // through it.
    gDesktopForm = nullptr;
    desktop.reset();
    // Objects scheduled with deleteLater are destroyed now, before the handlers are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PreferencesSeam::setOpener({});
    MsgBox::setHandler({});
    // lineWithAction reads gModules.last(), so the module list is emptied for later tests.
    gModules.clear();
}

} // namespace
