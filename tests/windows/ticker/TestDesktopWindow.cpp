/*
 * Tests the ticker's desktop window: loading a module, routing web-service callbacks by their
 * caption tag, the updater-download flag, showing and hiding logos, and marquee speed. The
 * fixture's services() gives the form a ModuleWorker factory that records each request in
 * log.requests and answers with log.rows. It also gives a download function that records each URL
 * and target, and notes what is on screen when the download runs. Tests set shared globals such as
 * gModules, gBoard and gDesktopForm directly, call the form, and read those globals back.
 */
#include "ModuleWorker.h"
#include "MsgScroller.h"
#include "ProgressBar.h"
#include "WebServiceWorker.h"
#include "WindowBuilder.h"
#include "WindowsFixture.h"
#include "XmlDocument.h"
#include "frmDesktop.h"
#include "frmProgress.h"
#include "ucFormattedLabel.h"

#include <QApplication>
#include <QTimer>

namespace {

// One of the ticker's objects in module 100, with a size.
QString row(int component, int action, const QString& more = {})
{
    // Each row belongs to module 100 and has a fixed size; any extra elements in more come after
    // Height.
    return ModuleWorker::row(100, component, action, "<Width>50</Width><Height>12</Height>" + more);
}

class DesktopWindowTest : public WindowsFixture
{
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        DK_PATH = "http://svc";
        DK_WS = "http://ws";
        DK_RESOURCES = "http://res";
    }

    frmDesktop::Services services()
    {
        return {ModuleWorker::factory(log),
                [this](const QString& url, const QString& target, ProgressTarget* progress) {
                    // Each entry is the URL and the target joined by one space.
                    downloads << url + " " + target;
                    progressShown = false;
                    // The loop keeps no earlier result, so the last visible frmProgress decides;
                    // it counts only if it shows the resources-check action and drives the same
                    // progress target that was passed in.
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (auto* p = qobject_cast<frmProgress*>(w); p && p->isVisible()) {
                            progressShown = p->action() == "Performing Oddmark's Resources check..." &&
                                            static_cast<ProgressTarget*>(p->pb) == progress;
                        }
                    }
                    // This reads false unless a test points gDesktopForm at its form, so the board
                    // timer can be checked mid-download.
                    timersRanDuringDownload = gDesktopForm && gDesktopForm->tmBoard.isActive();
                }};
    }

    ModuleWorker::Log log;
    QStringList downloads;
    bool progressShown = false;
    // It starts true, so a download callback that never runs makes the check that the timers were
    // stopped fail.
    bool timersRanDuringDownload = true;
};

TEST_F(DesktopWindowTest, ModuleLoadFetchesDownloadsBuildsAndStartsTheTimers)
{
    // Two marquee objects with actions 210 and 211 give two marquees.
    log.rows = row(MarqueeComponent, 210) + row(MarqueeComponent, 211);
    // A cached entry for module 100 is already at index 0, so the loaded entry must land at index
    // 1.
    gModules.append(ModuleEntry{100, {}});
    frmDesktop form(services());
    gDesktopForm = &form;
    EXPECT_FALSE(form.tmBoard.isActive());
    form.setModule(100);

    EXPECT_EQ(log.requests,
              QStringList{"Module http://svc/Common.asmx http://ws/Common getObjectsByModule pModule~100"});
    EXPECT_EQ(downloads, QStringList{"http://res/100.zip " + gImagesPath + "/100.zip"});
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(timersRanDuringDownload);
    // The ticker appends its own entry even when the module is cached already.
    EXPECT_EQ(form.ModuleIndex, 1);
    ASSERT_EQ(gModules.size(), 2);
    EXPECT_EQ(gModules[1].Objects.size(), 2);
    EXPECT_EQ(form.mqMarquee()->count(), 2);
    EXPECT_EQ(form.SavedPens.size(), 1);
    EXPECT_TRUE(form.tmBoard.isActive());
    EXPECT_EQ(form.tmBoard.interval(), 3000);
    EXPECT_TRUE(form.tmMessages.isActive());
    EXPECT_EQ(form.tmMessages.interval(), 1000);
    // Pending events run first, so the progress form has a chance to close before the check that
    // none is visible.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<frmProgress*>(w) && w->isVisible());
    }
    gDesktopForm = nullptr;
}

TEST_F(DesktopWindowTest, AFailedModuleRequestBuildsAnEmptyWindowAndGoesOn)
{
    // Empty rows make the worker's reply carry no document.
    log.rows = QString(); // no document
    frmDesktop form(services());
    form.setModule(100);
    // Even with no document, the load finishes: the busy flag is cleared, the module keeps no
    // objects, the resources download still runs and the message timer starts.
    EXPECT_FALSE(form.ModuleBusy);
    EXPECT_TRUE(gModules[0].Objects.isEmpty());
    EXPECT_EQ(downloads.size(), 1);
    EXPECT_TRUE(form.tmMessages.isActive());
}

TEST_F(DesktopWindowTest, CallbacksDispatchOnTheRoutingTag)
{
    struct Case
    {
        const char* tag;
        const char* cleared; // the flag that the callback clears; nullptr: none
        const char* emptied; // the records it replaces
    };
    // The tags are matched without regard to case. "Lines" clears the Board flag, and the three
    // feed tags clear Feeds. Unknown and empty tags change nothing.
    const Case cases[] = {
        {"board", "Board", "Board"},       {"LINES", "Board", "Lines"},
        {"Promos", "Feeds", "Promos"},     {"news", "Feeds", "News"},
        {"Messages", "Feeds", "Messages"}, {"module", "Module", "Module"},
        {"Upkeeper", nullptr, nullptr},    {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        frmDesktop form;
        gModules = {ModuleEntry{100, {ModuleObject{}}}};
        form.ModuleIndex = 0;
        gBoard = {BoardGame{}};
        gLines = {LineChange{}};
        gPromotions = {PromotionItem{}};
        gNews = {NewsItem{}};
        gMessages = {MessageItem{}};
        // All three flags start set, so each case shows exactly which one its callback cleared.
        form.ModuleBusy = form.BoardBusy = form.FeedsBusy = true;

        QString caption = c.tag;
        form.DoneWebService(nullptr, caption);

        const QString cleared = c.cleared ? c.cleared : "";
        EXPECT_EQ(!form.BoardBusy, cleared == "Board");
        EXPECT_EQ(!form.FeedsBusy, cleared == "Feeds");
        EXPECT_EQ(!form.ModuleBusy, cleared == "Module");
        const QString emptied = c.emptied ? c.emptied : "";
        EXPECT_EQ(gBoard.isEmpty(), emptied == "Board");
        EXPECT_EQ(gLines.isEmpty(), emptied == "Lines");
        EXPECT_EQ(gPromotions.isEmpty(), emptied == "Promos");
        EXPECT_EQ(gNews.isEmpty(), emptied == "News");
        EXPECT_EQ(gMessages.isEmpty(), emptied == "Messages");
        EXPECT_EQ(gModules[0].Objects.isEmpty(), emptied == "Module");
    }
}

TEST_F(DesktopWindowTest, OnlyTheUpdaterDownloadEndsTheStartUpWait)
{
    frmDesktop form;
    // Only the "upkeeper" caption clears the flag, and it does so even when the download result is
    // false.
    form.bTimerVersion = true;
    bool result = true;
    QString caption = "Module";
    form.DoneDownload(result, caption);
    EXPECT_TRUE(form.bTimerVersion);
    caption = "upkeeper";
    result = false;
    form.DoneDownload(result, caption);
    EXPECT_FALSE(form.bTimerVersion);
}

TEST_F(DesktopWindowTest, ShowHideLogoCreatesAndUnloadsEachLogoOnce)
{
    writePicture("a.png", {5, 5}, Qt::red);
    writePicture("b.png", {6, 6}, Qt::blue);
    writePicture("c.png", {7, 7}, Qt::green);
    frmDesktop form;
    // Two logos, a label with a picture and a label without one; only the logos get picImage
    // controls.
    ModuleObject logoA{}, logoB{}, label{}, bare{};
    logoA.Component = logoB.Component = LogoComponent;
    logoA.Image = "a.png";
    logoB.Image = "b.png";
    label.Component = bare.Component = LabelComponent;
    label.Image = "c.png";
    gModules = {ModuleEntry{100, {logoA, label, logoB, bare}}};
    form.ModuleIndex = 0;
    form.SavedPens.append(std::nullopt);
    form.SavedBrushes.append(std::nullopt);
    BuildModuleObjects(&form, 0, 1, 0);
    ASSERT_EQ(form.picImage()->count(), 2);
    ucFormattedLabel* withPicture = form.txt()->at(gModules[0].Objects[1].ControlIndex);
    ASSERT_NE(withPicture, nullptr);

    // Hiding with false leaves the logos alone. Names are matched without regard to case, so
    // "image" with true unloads both logos.
    form.ShowHideLogo("Image", false);
    EXPECT_EQ(form.picImage()->count(), 2);
    form.ShowHideLogo("image", true);
    EXPECT_EQ(form.picImage()->count(), 0);
    // Unloading a logo keeps its ControlIndex, so a later show reuses the same slot.
    EXPECT_EQ(gModules[0].Objects[0].ControlIndex, 0);
    // Two shows in a row still leave two logos, not four, and each logo reloads its own picture
    // (6x6 for b.png).
    form.ShowHideLogo("Image", false);
    form.ShowHideLogo("Image", false);
    EXPECT_EQ(form.picImage()->count(), 2);
    EXPECT_EQ(form.picImage()->at(gModules[0].Objects[2].ControlIndex)->picture().size(), QSize(6, 6));

    // "Logo" does not touch the picImage controls; "ucformattedlabel" clears the pictures on the
    // labels, and showing again reloads c.png at 7x7.
    form.ShowHideLogo("Logo", true);
    EXPECT_EQ(form.picImage()->count(), 2);
    EXPECT_FALSE(withPicture->Picture().isNull());
    form.ShowHideLogo("ucformattedlabel", true);
    EXPECT_TRUE(withPicture->Picture().isNull());
    form.ShowHideLogo("ucFormattedLabel", false);
    EXPECT_EQ(withPicture->Picture().size(), QSize(7, 7));
}

TEST_F(DesktopWindowTest, SetMarqueeSpeedChangesTheFirstLineOfThatRole)
{
    frmDesktop form;
    ModuleObject news{}, moves{}, moreMoves{};
    news.Component = moves.Component = moreMoves.Component = MarqueeComponent;
    news.Action = 210;
    moves.Action = moreMoves.Action = 211;
    gModules = {ModuleEntry{100, {news, moves, moreMoves}}};
    form.ModuleIndex = 0;
    form.SavedPens.append(std::nullopt);
    form.SavedBrushes.append(std::nullopt);
    BuildModuleObjects(&form, 0, 1, 0);

    // Only the first marquee with action 211 (at(2)) moves from the default 3 to 4. The second 211
    // marquee and the 210 marquee keep 3, and action 212 matches no marquee.
    form.SetMarqueeSpeed(4, 211);
    EXPECT_EQ(form.mqMarquee()->at(1)->ScrollSpeed(), 3);
    EXPECT_EQ(form.mqMarquee()->at(2)->ScrollSpeed(), 4);
    EXPECT_EQ(form.mqMarquee()->at(3)->ScrollSpeed(), 3);
    form.SetMarqueeSpeed(6, 212);
    EXPECT_EQ(form.mqMarquee()->at(1)->ScrollSpeed(), 3);
}

} // namespace
