#include "../../controls/PrintQt.h"
#include "Cini.h"
#include "ClosedPort.h"
#include "MsgBox.h"
#include "PreferencesSeam.h"
#include "PreferencesTicker.h"
#include "Pump.h"
#include "SentSoapCall.h"
#include "TestHttpServer.h"
#include "ValueCheckBox.h"
#include "WindowsFixture.h"
#include "clsBarItem.h"
#include "clsBarNode.h"
#include "frmPreferences.h"
#include "uSideBar.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace {

class FakeTicker : public PreferencesTicker
{
public:
    void ShowHideLogo(const QString& Control, bool hide) override
    {
        calls << QStringLiteral("ShowHideLogo %1 %2").arg(Control).arg(hide);
        // Taken out before it runs: it may set another.
        if (const std::function<void()> call = std::exchange(onCall, nullptr)) {
            call();
        }
    }
    void SetMarqueeSpeed(int speed, int Action) override
    {
        calls << QStringLiteral("SetMarqueeSpeed %1 %2").arg(speed).arg(Action);
    }
    QStringList calls;
    // Runs once, at the next call, as the ticker pumps while it updates.
    std::function<void()> onCall;
};

class PreferencesTest : public WindowsFixture
{
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        gPromoCode.clear();
        gFootballCriteria = gOtherCriteria = QStringLiteral("unchanged");
        MsgBox::setHandler([this](const MsgBox::Request& r) {
            boxes << r;
            if (answers.empty()) {
                return r.buttons == MsgBox::Buttons::YesNo ? MsgBox::No : MsgBox::Ok;
            }
            const MsgBox::Answer a = answers.front();
            answers.pop_front();
            return a;
        });
        services.ticker = &ticker;
        services.updateCustomer = [this](const QString& f, const QString& l, const QString& e, const QString& c) {
            sent << QStringList{"updateCustomer", f, l, e, c}.join('|');
            return serviceAnswers;
        };
        services.sendEMail = [this](const QString& f, const QString& l, const QString& e, const QString& r,
                                    const QString& m) {
            sent << QStringList{"sendEMail", f, l, e, r, m}.join('|');
            return serviceAnswers;
        };
    }
    void TearDown() override
    {
        delete dialog;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MsgBox::setHandler({});
        WindowsFixture::TearDown();
    }

    frmPreferences& open()
    {
        dialog = new frmPreferences(services);
        dialog->show();
        return *dialog;
    }
    void showPage(int page) { dialog->usbPref_Click(dialog->usbPref->Bar(0)->Item(page - 1)); }
    // Where the side bar's bar title (page 0) or a page's item lies, in the dialog.
    QPoint sideBarPoint(int page) const
    {
        clsBarNode* bar = dialog->usbPref->Bar(0);
        int y = 24;
        if (page > 0) {
            y = dialog->usbPref->BarPositionY(0) + 43;
            for (int i = 0; i < page - 1; ++i) {
                y += bar->Item(i)->Height() + 2;
            }
            y += bar->Item(page - 1)->Height() / 2;
        }
        return dialog->usbPref->mapTo(dialog.data(), QPoint(100, y));
    }
    // A click through the window system, as the user's: the side bar switches on the press.
    void clickSideBar(int page) { QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, sideBarPoint(page)); }
    QByteArray settingsText() const
    {
        QFile file(gAppPath + "/desktop.ini");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The texts of the boxes shown since the last call.
    QStringList takeBoxes()
    {
        QStringList texts;
        for (const MsgBox::Request& r : boxes) {
            texts << r.text;
        }
        boxes.clear();
        return texts;
    }

    FakeTicker ticker;
    frmPreferences::Services services;
    QList<MsgBox::Request> boxes;
    std::deque<MsgBox::Answer> answers;
    QStringList sent;
    bool serviceAnswers = true;
    QPointer<frmPreferences> dialog;
};

const QString kQuestion = "All changes made will be lost.\r\nDo you want to apply the changes?";

QString checks(std::initializer_list<ValueCheckBox*> boxes)
{
    QString out;
    for (ValueCheckBox* b : boxes) {
        out += QString::number(b->value());
    }
    return out;
}

QString enabled(std::initializer_list<QWidget*> widgets)
{
    QString out;
    for (QWidget* w : widgets) {
        out += w->isEnabled() ? '1' : '0';
    }
    return out;
}

TEST_F(PreferencesTest, AnEmptyFileShowsTheDefaultsOfEveryPage)
{
    frmPreferences& d = open();
    EXPECT_EQ(d.currentPage(), 1);
    EXPECT_TRUE(d.fPersonal->isVisible());
    for (QLineEdit* box : {d.txtFirstName, d.txtLastName, d.txtEMail, d.txtCD}) {
        EXPECT_EQ(box->text(), "");
    }
    showPage(2);
    EXPECT_EQ(d.cboSpeedLine->currentText(), "Medium");
    EXPECT_EQ(d.cboSpeedNews->currentText(), "Medium");
    EXPECT_EQ(checks({d.chkBalloonMessage, d.chkBalloonPromotion, d.chkLogo, d.chkOddmark}), "1111");
    showPage(3);
    EXPECT_EQ(checks({d.chkFootball, d.chkNFL, d.chkNCAA, d.chkAFL, d.chkCFL, d.chkEFL, d.chkBasketball, d.chkNBA,
                      d.chkNBCA, d.chkWNBA, d.chkWNBCA, d.chkBaseball, d.chkMLB, d.chkCLB, d.chkHockey, d.chkNHL,
                      d.chkNHCL, d.chkSoccer, d.chkOther}),
              "1111111111111111100");
    EXPECT_EQ(enabled({d.chkFootball, d.chkNFL, d.chkNCAA}), "001");
    showPage(4);
    EXPECT_EQ(d.cboVoice->currentText(), "Female");
    EXPECT_EQ(checks({d.chkPlayMessage, d.chkPlayPromotion, d.chkPlayLineMove, d.chkAlertMessage, d.chkAlertPromotion}),
              "11111");
    showPage(5);
    EXPECT_EQ(d.cboContact->currentIndex(), -1);
    EXPECT_EQ(d.cboContact->count(), 7);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(settingsText().isEmpty());
    EXPECT_EQ(d.size(), QSize(481, 398));
}

// Stored values the dialog cannot show load as the page's defaults; real ones load as stored.
TEST_F(PreferencesTest, StoredValuesLoadOrFallBackToTheDefaults)
{
    struct Case
    {
        const char* settings;
        const char* speeds; // line, news
        const char* general;
        const char* voice;
        const char* alerts;
    };
    const Case cases[] = {
        {"[General]\nSpeedLine=5\nSpeedNews=1\nBalloonMessage=0\nDisplayLogo=2\n[Alerts]\nVoice=1\nPlayMessage=0\n",
         "Very Fast|Very Slow", "0121", "Male", "01111"},
        {"[General]\nSpeedLine=abc\nSpeedNews=9\nBalloonMessage=3\nDisplayLogo=-1\nDisplayOddmark=x\n"
         "[Alerts]\nVoice=2\nPlayMessage=7\nAlertPromotion=0.4\n",
         "Medium|Medium", "1111", "Female", "11110"},
        // The speed is the number less one, rounded half to even: 2.5 gives position 2 (Medium).
        {"[General]\nSpeedLine=2.5\nSpeedNews=0\n[Alerts]\nVoice=-1\n", "Medium|Medium", "1111", "Female", "11111"},
    };
    for (const Case& c : cases) {
        writeSettings(c.settings);
        frmPreferences& d = open();
        showPage(2);
        EXPECT_EQ(d.cboSpeedLine->currentText() + "|" + d.cboSpeedNews->currentText(), c.speeds) << c.settings;
        EXPECT_EQ(checks({d.chkBalloonMessage, d.chkBalloonPromotion, d.chkLogo, d.chkOddmark}), c.general)
            << c.settings;
        showPage(4);
        EXPECT_EQ(d.cboVoice->currentText(), c.voice) << c.settings;
        EXPECT_EQ(
            checks({d.chkPlayMessage, d.chkPlayPromotion, d.chkPlayLineMove, d.chkAlertMessage, d.chkAlertPromotion}),
            c.alerts)
            << c.settings;
        delete dialog;
    }
}

TEST_F(PreferencesTest, SportBoxesAndTheLineMoveSoundEnableTheirControls)
{
    struct Case
    {
        const char* settings;
        const char* football; // NFL NCAA AFL CFL EFL
        const char* basketball;
        const char* voice; // lblVoice, cboVoice
    };
    const Case cases[] = {
        {"", "01111", "1111", "11"},
        {"[Sports]\nFootball=0\n[Alerts]\nPlayLineMove=0\n", "00000", "1111", "00"},
        {"[Sports]\nFootball=1\nBasketball=0\nNBA=0\n", "01111", "0000", "11"},
        {"[Sports]\nBasketball=2\n[Alerts]\nPlayLineMove=2\n", "01111", "0000", "00"},
    };
    for (const Case& c : cases) {
        writeSettings(c.settings);
        frmPreferences& d = open();
        showPage(3);
        EXPECT_EQ(enabled({d.chkNFL, d.chkNCAA, d.chkAFL, d.chkCFL, d.chkEFL}), c.football) << c.settings;
        EXPECT_EQ(enabled({d.chkNBA, d.chkNBCA, d.chkWNBA, d.chkWNBCA}), c.basketball) << c.settings;
        EXPECT_FALSE(d.chkFootball->isEnabled());
        showPage(4);
        EXPECT_EQ(enabled({d.lblVoice, d.cboVoice}), c.voice) << c.settings;
        delete dialog;
    }

    // A click on a sport enables or disables its leagues; they keep their checks meanwhile.
    writeSettings("[Sports]\nBasketball=0\nNBA=0\n");
    frmPreferences& d = open();
    showPage(3);
    QTest::mouseClick(d.chkBasketball, Qt::LeftButton);
    EXPECT_EQ(d.chkBasketball->value(), 1);
    EXPECT_EQ(enabled({d.chkNBA, d.chkNBCA, d.chkWNBA, d.chkWNBCA}), "1111");
    EXPECT_EQ(checks({d.chkNBA, d.chkNBCA}), "01");
    QTest::mouseClick(d.chkBaseball, Qt::LeftButton);
    EXPECT_EQ(enabled({d.chkMLB, d.chkCLB}), "00");
    EXPECT_EQ(checks({d.chkMLB, d.chkCLB}), "11");
}

TEST_F(PreferencesTest, GeneralApplyWritesItsKeysAndSetsTheTicker)
{
    writeSettings("[General]\nDisplayLogo=2\nDisplayOddmark=0\n");
    frmPreferences& d = open();
    showPage(2);
    d.cboSpeedLine->setCurrentIndex(4);
    d.cboSpeedNews->setCurrentIndex(0);
    d.cmdGeneral->click();
    EXPECT_EQ(settingsText(), "[General]\nDisplayLogo=2\nDisplayOddmark=0\nSpeedLine=5\nSpeedNews=1\n"
                              "BalloonMessage=1\nBalloonPromotion=1\n");
    // A grayed logo box shows the logos; the unchecked product box hides the labels' pictures.
    EXPECT_EQ(ticker.calls, QStringList({"ShowHideLogo Image 0", "ShowHideLogo ucFormattedLabel 1",
                                         "SetMarqueeSpeed 5 211", "SetMarqueeSpeed 1 210"}));
    EXPECT_TRUE(boxes.isEmpty());
    showPage(1);
    EXPECT_TRUE(boxes.isEmpty()) << "applied values are no change";
}

TEST_F(PreferencesTest, AlertsApplyWritesItsKeysInOrder)
{
    frmPreferences& d = open();
    showPage(4);
    d.cboVoice->setCurrentIndex(1);
    d.chkAlertPromotion->setValue(0);
    d.cmdAlertsAndSounds->click();
    EXPECT_EQ(settingsText(), "[Alerts]\nVoice=1\nPlayMessage=1\nPlayPromotion=1\nPlayLineMove=1\nAlertMessage=1\n"
                              "AlertPromotion=0\n");
    EXPECT_TRUE(ticker.calls.isEmpty());
    showPage(5);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PreferencesTest, SportsApplyWritesNineteenKeysAndRebuildsTheCriteria)
{
    const QString soccer = "(%Sport% = 'Soccer')";
    const QString other = "(%Sport% = 'Other Sports')";
    struct Case
    {
        const char* settings;
        std::function<void(frmPreferences&)> edit;
        QString football;
        QString others;
    };
    const Case cases[] = {
        // Football stored off keeps NFL's check: it is written, but adds no term.
        {"[Sports]\nFootball=0\nBasketball=0\nBaseball=0\nHockey=0\nSoccer=1\nOther=1\n", [](frmPreferences&) {}, "",
         soccer + " Or " + other},
        {"[Sports]\nNCAA=0\nAFL=0\nCFL=0\nBasketball=0\nMLB=0\nHockey=0\n",
         [](frmPreferences& d) { d.chkEFL->setValue(2); }, "(%Sport% = 'Football' And %League% = 'NFL')",
         "(%Sport% = 'Baseball' And %League% = 'NCAA Base')"},
        {"", [](frmPreferences&) {},
         "(%Sport% = 'Football' And %League% = 'NFL') Or (%Sport% = 'Football' And %League% = 'NCAA') Or "
         "(%Sport% = 'Football' And %League% = 'Arena') Or (%Sport% = 'Football' And %League% = 'Canadian') Or "
         "(%Sport% = 'Football' And %League% = 'NFL Europe')",
         "(%Sport% = 'Basketball' And %League% = 'NBA') Or (%Sport% = 'Basketball' And %League% = 'NCAA') Or "
         "(%Sport% = 'Basketball' And %League% = 'WNBA') Or (%Sport% = 'Basketball' And %League% = 'WNCAA') Or "
         "(%Sport% = 'Baseball' And %League% = 'MLB') Or (%Sport% = 'Baseball' And %League% = 'NCAA Base') Or "
         "(%Sport% = 'Hockey' And %League% = 'NHL') Or (%Sport% = 'Hockey' And %League% = 'NCAA')"},
    };
    for (const Case& c : cases) {
        QFile::remove(gAppPath + "/desktop.ini");
        writeSettings(QByteArray("[Other]\n") + c.settings);
        frmPreferences& d = open();
        showPage(3);
        c.edit(d);
        d.cmdSports->click();
        EXPECT_EQ(gFootballCriteria, c.football) << c.settings;
        EXPECT_EQ(gOtherCriteria, c.others) << c.settings;
        Cini ini;
        ini.setFileName(gAppPath + "/desktop.ini");
        ini.setApplicationKey("Sports");
        EXPECT_EQ(ini.GetValue("NFL", "?"), "1") << c.settings;
        delete dialog;
    }
    // The keys, in order, each once.
    const QByteArray text = settingsText();
    QStringList keys;
    for (const QByteArray& line : text.split('\n')) {
        if (line.contains('=')) {
            keys << QString::fromLatin1(line.left(line.indexOf('=')));
        }
    }
    EXPECT_EQ(keys, QStringList({"Football", "NFL", "NCAA", "AFL", "CFL", "EFL", "Basketball", "NBA", "NBCA", "WNBA",
                                 "WNBCA", "Baseball", "MLB", "CLB", "Hockey", "NHL", "NHCL", "Soccer", "Other"}));
    EXPECT_TRUE(text.contains("EFL=1\n")) << "the edit of the case before was applied";
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PreferencesTest, PersonalChecksStopAtTheFirstFailure)
{
    struct Case
    {
        const char* first;
        const char* last;
        const char* eMail;
        const char* message; // nullptr: passes
        QLineEdit* frmPreferences::*focus;
    };
    const Case cases[] = {
        {"", "", "", "E-mail address is required", &frmPreferences::txtEMail},
        {"Ann", "Bo", "   ", "E-mail address is required", &frmPreferences::txtEMail},
        {"Ann", "Bo", "a@b", "Invalid E-mail address", &frmPreferences::txtEMail},
        {"Ann", "Bo", "x.y@z", "Invalid E-mail address", &frmPreferences::txtEMail},
        {"", "Bo", "a@b.c", "First Name is required", &frmPreferences::txtFirstName},
        {"Ann", " ", "a@b.c", "Last Name is required", &frmPreferences::txtLastName},
        {"Ann", "Bo", "@.", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        frmPreferences& d = open();
        QApplication::setActiveWindow(&d);
        d.txtFirstName->setText(c.first);
        d.txtLastName->setText(c.last);
        d.txtEMail->setText(c.eMail);
        d.cmdClose->setFocus();
        d.cmdPersonal->click();
        if (c.message) {
            EXPECT_EQ(takeBoxes(), QStringList{c.message}) << c.eMail;
            EXPECT_EQ(QApplication::focusWidget(), d.*c.focus) << c.eMail;
            EXPECT_TRUE(sent.isEmpty()) << c.eMail;
            EXPECT_TRUE(settingsText().isEmpty()) << c.eMail;
        } else {
            EXPECT_EQ(sent.size(), 1) << c.eMail;
        }
        // The question of the page's edits is answered No when the dialog goes.
        answers = {MsgBox::No};
        delete dialog;
        boxes.clear();
        sent.clear();
    }
}

TEST_F(PreferencesTest, PersonalApplyWritesTrimmedDetailsSendsThemAndReportsTheOutcome)
{
    writeSettings("[Personal]\nID=00-11-22-33-44-55\n");
    QFile::setPermissions(gAppPath + "/desktop.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    frmPreferences& d = open();
    d.txtFirstName->setText(" Bob ");
    d.txtLastName->setText("Smith");
    d.txtEMail->setText("bob@example.com ");
    d.txtCD->setText("  PROMO7");
    d.cmdPersonal->click();
    EXPECT_EQ(settingsText(), "[Personal]\nID=00-11-22-33-44-55\nFirstName=Bob\nLastName=Smith\n"
                              "Email=bob@example.com\nCD=PROMO7\n");
    EXPECT_EQ(QFile::permissions(gAppPath + "/desktop.ini"),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(gPromoCode, "PROMO7");
    EXPECT_EQ(sent, QStringList{"updateCustomer|Bob|Smith|bob@example.com|PROMO7"});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Thanks you for registering with Oddmark");
    EXPECT_EQ(boxes[0].icon, MsgBox::Icon::Information);
    EXPECT_EQ(boxes[0].title, "Stakeholm's Oddmark Desktop");
    EXPECT_EQ(d.txtFirstName->text(), " Bob ");
    boxes.clear();

    // No answer: the critical box; what was written stays, and a later Apply sends again.
    serviceAnswers = false;
    d.txtCD->setText("NEW");
    d.cmdPersonal->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "An error happend while your registering information has been sent to the server\r\n"
                             "Please try again later");
    EXPECT_EQ(boxes[0].icon, MsgBox::Icon::Critical);
    EXPECT_TRUE(settingsText().contains("CD=NEW\n"));
    EXPECT_EQ(gPromoCode, "NEW");
    EXPECT_EQ(sent.size(), 2);
    boxes.clear();

    // The applied texts, spaces and all, are no change; the later rewrites keep the file private.
    showPage(2);
    EXPECT_TRUE(boxes.isEmpty());
    d.cmdGeneral->click();
    EXPECT_EQ(QFile::permissions(gAppPath + "/desktop.ini") & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(PreferencesTest, TheQuestionComesOnlyForRealEdits)
{
    writeSettings("[Personal]\nFirstName=Ann\n[General]\nSpeedLine=2\n");
    frmPreferences& d = open();
    EXPECT_TRUE(boxes.isEmpty()) << "the first page asks nothing";

    // Letter case and surrounding spaces are no change.
    d.txtFirstName->setText("  ANN ");
    showPage(1);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(d.txtFirstName->text(), "Ann") << "the page is loaded afresh";

    // A real edit answered No: nothing written, the edit is gone when the page comes back.
    d.txtFirstName->setText("Anna");
    showPage(2);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, kQuestion);
    EXPECT_EQ(boxes[0].icon, MsgBox::Icon::Question);
    EXPECT_EQ(boxes[0].buttons, MsgBox::Buttons::YesNo);
    boxes.clear();
    EXPECT_EQ(d.currentPage(), 2);
    showPage(1);
    EXPECT_EQ(d.txtFirstName->text(), "Ann");

    // Answered Yes: the page's Apply runs (General: the file and the ticker).
    showPage(2);
    d.cboSpeedLine->setCurrentIndex(3);
    answers = {MsgBox::Yes};
    showPage(3);
    EXPECT_EQ(takeBoxes(), QStringList{kQuestion});
    EXPECT_TRUE(settingsText().contains("SpeedLine=4\n"));
    EXPECT_TRUE(ticker.calls.contains("SetMarqueeSpeed 4 211"));

    // The bar title hides every page and keeps the page number; the next click asks again.
    showPage(4);
    d.chkAlertMessage->setValue(0);
    d.usbPref_Click(d.usbPref->Bar(0));
    EXPECT_EQ(takeBoxes(), QStringList{kQuestion});
    EXPECT_EQ(d.currentPage(), 4);
    for (QGroupBox* frame : {d.fPersonal, d.fGeneral, d.fSports, d.fAlertsAndSounds, d.fContactUs}) {
        EXPECT_FALSE(frame->isVisible());
    }
    showPage(5);
    EXPECT_EQ(takeBoxes(), QStringList{kQuestion});
    EXPECT_TRUE(d.fContactUs->isVisible());

    // Sports edits are dropped without a question.
    showPage(3);
    d.chkHockey->setValue(0);
    showPage(1);
    EXPECT_TRUE(boxes.isEmpty());
}

// A double-click on the side bar is one press, made through the window system as the user's (Qt
// turns the second press into a double-click event): the bar folds once and the question about
// waiting edits comes once, on the title as on an item.
TEST_F(PreferencesTest, ADoubleClickOnTheSideBarIsOnePress)
{
    struct Case
    {
        const char* what;
        int page;
        MsgBox::Answer answer;
        QStringList boxes;
        int barState;
    };
    const Case cases[] = {
        // Answered No, the edits stay while the pages are hidden: a second press would ask again.
        {"the bar title", 0, MsgBox::No, {kQuestion}, 0},
        // Refused values keep the page: a second press would ask again.
        {"another page", 2, MsgBox::Yes, {kQuestion, "E-mail address is required"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmPreferences& d = open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.txtFirstName->setText("Ann");
        answers = {c.answer};
        QTest::mouseDClick(d.windowHandle(), Qt::LeftButton, {}, sideBarPoint(c.page));
        EXPECT_EQ(takeBoxes(), c.boxes);
        EXPECT_EQ(d.usbPref->Bar(0)->State(), c.barState);
        EXPECT_EQ(d.currentPage(), 1);
        EXPECT_EQ(d.txtFirstName->text(), "Ann");
        delete dialog;
    }
}

// Yes to the question with values the Personal checks refuse: whatever asked (Close, a page switch,
// the bar title, Escape, the window manager's close), the dialog stays on the page with what was
// typed and the focus in the box the check named; nothing is written or sent.
TEST_F(PreferencesTest, YesWithRefusedValuesKeepsThePageAndWhatWasTyped)
{
    struct Case
    {
        const char* what;
        std::function<void(frmPreferences&)> leave;
    };
    const Case cases[] = {
        {"Close", [](frmPreferences& d) { d.cmdClose->click(); }},
        {"another page", [this](frmPreferences&) { clickSideBar(2); }},
        {"the page itself", [this](frmPreferences&) { clickSideBar(1); }},
        {"the bar title", [this](frmPreferences&) { clickSideBar(0); }},
        {"Escape", [](frmPreferences& d) { QTest::keyClick(d.windowHandle(), Qt::Key_Escape); }},
        {"the window manager's close", [](frmPreferences& d) { d.windowHandle()->close(); }},
        // The bar title answered No hid the page; Close answered Yes brings it back.
        {"Close after the bar title",
         [this](frmPreferences& d) {
             answers.push_front(MsgBox::No);
             clickSideBar(0);
             d.cmdClose->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmPreferences& d = open();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::keyClicks(d.txtFirstName, "Ann");
        answers = {MsgBox::Yes};
        c.leave(d);
        const QStringList shown = takeBoxes();
        ASSERT_GE(shown.size(), 2);
        EXPECT_EQ(shown.mid(shown.size() - 2), QStringList({kQuestion, "E-mail address is required"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!dialog) {
            ADD_FAILURE() << "the dialog closed";
            continue;
        }
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.currentPage(), 1);
        EXPECT_TRUE(d.fPersonal->isVisible());
        EXPECT_FALSE(d.fGeneral->isVisible());
        EXPECT_EQ(d.txtFirstName->text(), "Ann");
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d.txtEMail; }, 10000));
        EXPECT_TRUE(settingsText().isEmpty());
        EXPECT_TRUE(sent.isEmpty());
        delete dialog;
    }
}

// Once the checks pass, what comes after them goes on as before: a failed sending is reported and
// the close or switch that asked happens.
TEST_F(PreferencesTest, YesWithAcceptedValuesGoesOnWhateverTheServiceAnswers)
{
    serviceAnswers = false;
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "Close" : "page switch");
        frmPreferences& d = open();
        d.txtFirstName->setText("Ann");
        d.txtLastName->setText("Bo");
        d.txtEMail->setText("a@b.c");
        answers = {MsgBox::Yes};
        if (close) {
            d.cmdClose->click();
        } else {
            clickSideBar(2);
        }
        const QStringList shown = takeBoxes();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0], kQuestion);
        EXPECT_TRUE(shown[1].startsWith("An error happend"));
        EXPECT_EQ(sent.size(), 1);
        EXPECT_TRUE(settingsText().contains("FirstName=Ann"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog.isNull(), close);
        if (!close) {
            EXPECT_EQ(d.currentPage(), 2);
        }
        delete dialog;
        sent.clear();
        QFile::remove(gAppPath + "/desktop.ini");
    }
}

TEST_F(PreferencesTest, ContactChecksSendsTheStoredNamesAndKeepsTheText)
{
    writeSettings("[Personal]\nFirstName=Ann\nLastName=Bo\nEMail=ann@example.com\n");
    frmPreferences& d = open();
    d.txtFirstName->setText("Unapplied");
    answers = {MsgBox::No};
    showPage(5);
    boxes.clear();
    d.txtMessage->setPlainText("  Hello\nthere  ");
    d.cmdContactUs->click();
    EXPECT_EQ(takeBoxes(), QStringList{"Please select a recipient to the message"});
    d.cboContact->setCurrentIndex(2);
    d.txtMessage->setPlainText("   ");
    d.cmdContactUs->click();
    EXPECT_EQ(takeBoxes(), QStringList{"Please write a message to the recipient"});
    EXPECT_TRUE(sent.isEmpty());

    d.txtMessage->setPlainText("  Hello\nthere  ");
    d.cmdContactUs->click();
    EXPECT_EQ(sent, QStringList{"sendEMail|Ann|Bo|ann@example.com|Handicappers|Hello\nthere"});
    EXPECT_EQ(takeBoxes(),
              QStringList{"An E-Mail has been sent to Oddmark Support\r\nThank you for your collaboration"});

    // No answer: said so, and the text stays for another try; it also stays across page switches.
    serviceAnswers = false;
    d.cmdContactUs->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, MsgBox::Icon::Critical);
    EXPECT_FALSE(boxes[0].text.contains("Thank"));
    showPage(1);
    showPage(5);
    EXPECT_EQ(d.txtMessage->toPlainText(), "  Hello\nthere  ");
    EXPECT_EQ(d.cboContact->currentText(), "Handicappers");
}

TEST_F(PreferencesTest, ContactBeforeAnyDetailsSendsEmptyNames)
{
    frmPreferences& d = open();
    showPage(5);
    d.cboContact->setCurrentIndex(0);
    d.txtMessage->setPlainText("Hi");
    d.cmdContactUs->click();
    EXPECT_EQ(sent, QStringList{"sendEMail||||Tech|Hi"});
    EXPECT_EQ(takeBoxes(),
              QStringList{"An E-Mail has been sent to Oddmark Support\r\nThank you for your collaboration"});
}

// Input handled inside a call (in the service call's pumps before it sends and after its answer,
// or in the ticker's while it looks for its lines): a second click sends nothing, and a close
// asked for then happens after the call without touching a deleted dialog.
TEST_F(PreferencesTest, ACallInProgressIsNotEnteredAgainAndACloseWaitsForIt)
{
    int calls = 0;
    bool buttonDisabled = false;
    QPushButton* frmPreferences::*button = nullptr;
    const auto duringTheCall = [&] {
        ++calls;
        buttonDisabled = !((*dialog).*button)->isEnabled();
        ((*dialog).*button)->click();
        dialog->cmdPersonal_Click();
        dialog->cmdGeneral_Click();
        dialog->cmdClose_Click();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog) << "not deleted during the call";
    };
    services.updateCustomer = [&](const QString&, const QString&, const QString&, const QString&) {
        duringTheCall();
        return true;
    };
    ticker.onCall = duringTheCall;
    for (QPushButton* frmPreferences::*b : {&frmPreferences::cmdPersonal, &frmPreferences::cmdGeneral}) {
        calls = 0;
        button = b;
        frmPreferences& d = open();
        if (b == &frmPreferences::cmdGeneral) {
            showPage(2);
        }
        d.txtFirstName->setText("Ann");
        d.txtLastName->setText("Bo");
        d.txtEMail->setText("a@b.c");
        (d.*b)->click();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(buttonDisabled);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog) << "closed once the call ended";
    }
}

TEST_F(PreferencesTest, CloseAltCAndEscapeAskAboutTheShownPage)
{
    struct Case
    {
        const char* what;
        std::function<void(frmPreferences&)> close;
    };
    const Case cases[] = {
        {"Close", [](frmPreferences& d) { d.cmdClose->click(); }},
        // An access key presses its button after a short flash.
        {"Alt+C",
         [](frmPreferences& d) {
             QTest::keyClick(d.txtLastName, Qt::Key_C, Qt::AltModifier);
             QTest::qWait(250);
         }},
        {"Escape on the side bar",
         [](frmPreferences& d) {
             d.usbPref->setFocus();
             QTest::keyClick(d.usbPref, Qt::Key_Escape);
         }},
        {"window close box", [](frmPreferences& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        frmPreferences& d = open();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.txtLastName->setFocus();
        d.txtLastName->setText("Edited");
        c.close(d);
        EXPECT_EQ(takeBoxes(), QStringList{kQuestion}) << c.what;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog) << c.what;
    }
}

TEST_F(PreferencesTest, EnteringAPersonalBoxSelectsItsText)
{
    writeSettings("[Personal]\nLastName=Smith\n");
    frmPreferences& d = open();
    QApplication::setActiveWindow(&d);
    d.txtLastName->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(d.txtLastName->selectedText(), "Smith");
}

// Keys that come with the focus, before the box selects its text, are kept: the selection would
// have the next key replace them.
TEST_F(PreferencesTest, KeysTypedAsABoxTakesTheFocusAreKept)
{
    frmPreferences& d = open();
    QApplication::setActiveWindow(&d);
    d.txtFirstName->clearFocus();
    d.txtFirstName->setFocus();
    QTest::keyClicks(d.txtFirstName, "A");
    QApplication::processEvents();
    QTest::keyClicks(d.txtFirstName, "nn");
    EXPECT_EQ(d.txtFirstName->text(), "Ann");
}

// Without a window manager the window follows the pointer itself while the button is down: a press
// of any button on the frame, not on a control inside it, and never on the contact page.
TEST_F(PreferencesTest, PressingTheFramesOrSideBarWithAnyButtonMovesTheWindow)
{
    struct Case
    {
        const char* what;
        int page;
        std::function<QWidget*(frmPreferences&)> target;
        QPoint at;
        bool moves;
    };
    const Case cases[] = {
        {"Personal frame", 1, [](frmPreferences& d) { return d.fPersonal; }, {10, 300}, true},
        {"Sports frame", 3, [](frmPreferences& d) { return d.fSports; }, {10, 330}, true},
        {"side bar", 1, [](frmPreferences& d) { return d.usbPref; }, {100, 300}, true},
        {"dialog body", 1, [](frmPreferences& d) { return &d; }, {300, 385}, true},
        {"a box inside", 1, [](frmPreferences& d) { return d.txtFirstName; }, {5, 5}, false},
        {"Contact frame", 5, [](frmPreferences& d) { return d.fContactUs; }, {10, 300}, false},
    };
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", button " << int(button));
            frmPreferences& d = open();
            showPage(c.page);
            QWindow* window = d.windowHandle();
            const QPoint at = c.target(d)->mapTo(&d, c.at);
            const QPoint pressed = window->mapToGlobal(at);
            // The pointer to a place on the screen, wherever the window stands by then.
            const auto pointerTo = [&](QPoint offset) {
                QTest::mouseMove(window, window->mapFromGlobal(pressed + offset));
            };
            const QPoint start = d.pos();
            QTest::mousePress(window, button, {}, at);
            pointerTo({10, -5});
            pointerTo({20, -10});
            QTest::mouseRelease(window, button, {}, window->mapFromGlobal(pressed + QPoint(20, -10)));
            EXPECT_EQ(d.pos(), c.moves ? start + QPoint(20, -10) : start) << "the window follows the pointer";
            pointerTo({40, -5});
            EXPECT_EQ(d.pos(), c.moves ? start + QPoint(20, -10) : start) << "the release ended the drag";
            delete dialog;
        }
    }
}

// The side bar switches the page on the press, so the question comes up while the button is down
// and its box takes the release: the dialog must not follow the pointer afterwards.
TEST_F(PreferencesTest, TheDragEndsWhenTheQuestionBoxTakesTheRelease)
{
    frmPreferences& d = open();
    d.txtFirstName->setText("Edited");
    MsgBox::setHandler({});
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        // Released over the dialog, which the box blocks.
        QTest::mouseRelease(d.windowHandle(), Qt::LeftButton, {}, sideBarPoint(2));
        box->button(QMessageBox::No)->click();
        answered = true;
    });
    QTest::mousePress(d.windowHandle(), Qt::LeftButton, {}, sideBarPoint(2));
    EXPECT_TRUE(answered);
    EXPECT_EQ(d.currentPage(), 2);
    const QPoint start = d.pos();
    for (const QPoint over : {sideBarPoint(3), sideBarPoint(5) + QPoint(20, 40), QPoint(300, 385)}) {
        QTest::mouseMove(d.windowHandle(), over);
        EXPECT_EQ(d.pos(), start) << over.x() << "," << over.y();
    }
}

// The dialog has no default button: Enter in a box or a list applies and sends nothing.
TEST_F(PreferencesTest, EnterAppliesNothing)
{
    frmPreferences& d = open();
    QApplication::setActiveWindow(&d);
    d.txtFirstName->setText("Ann");
    d.txtLastName->setText("Bo");
    d.txtEMail->setText("a@b.c");
    for (QPushButton* button : d.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
    const auto pressEnter = [&](QWidget* target) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    };
    for (QWidget* box : std::initializer_list<QWidget*>{d.txtFirstName, d.txtLastName, d.txtEMail, d.txtCD}) {
        pressEnter(box);
    }
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(settingsText().isEmpty());

    answers = {MsgBox::No};
    showPage(2);
    boxes.clear();
    pressEnter(d.cboSpeedLine);
    EXPECT_TRUE(ticker.calls.isEmpty());
    showPage(5);
    d.cboContact->setCurrentIndex(0);
    d.txtMessage->setPlainText("Hi");
    pressEnter(d.cboContact);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(settingsText().isEmpty());
}

// The ticker opens the dialog modeless and keeps running; the board window waits for it.
TEST_F(PreferencesTest, TheOpenerShowsTheDialogModelessOrModalOverItsOwner)
{
    frmPreferences::installOpener();
    QWidget owner;
    owner.show();
    PreferencesSeam::open(&owner, false);
    auto* modeless = owner.findChild<frmPreferences*>();
    ASSERT_NE(modeless, nullptr);
    EXPECT_TRUE(modeless->isVisible());
    EXPECT_FALSE(modeless->isModal());
    EXPECT_TRUE(modeless->isWindow());
    delete modeless;

    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        auto* modal = owner.findChild<frmPreferences*>();
        wasModal = modal && modal->isVisible() && QApplication::activeModalWidget() == modal;
        if (modal) {
            modal->cmdClose->click();
        }
    });
    PreferencesSeam::open(&owner, true);
    EXPECT_TRUE(wasModal);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(owner.findChild<frmPreferences*>(), nullptr) << "deleted once closed";
    PreferencesSeam::setOpener({});
}

// The real service calls against a loopback server.
class PreferencesServiceTest : public PreferencesTest
{
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        services.updateCustomer = nullptr;
        services.sendEMail = nullptr;
        gProxyEnable = false;
        gVolumeSerial = "1A2B-3C4D";
        DK_PATH = server.url("/svc");
        DK_WS = "http://ws.example";
        // As the program does: the service call pumps window messages before and after it sends.
        Pump::setHook([] { QCoreApplication::processEvents(); });
    }
    void TearDown() override
    {
        Pump::setHook({});
        PreferencesTest::TearDown();
    }
    // The service answers after a while, and the user acts meanwhile: what the user does while
    // the call blocks is handled when the call pumps after the answer, as the program's input is.
    // Only the first request waits for the user.
    void answerLate(const std::string& method, const std::function<void()>& meanwhile)
    {
        auto first = std::make_shared<std::atomic_bool>(true);
        server.onPost("/svc/Common.asmx", [first, method, meanwhile](const httplib::Request&, httplib::Response& res) {
            if (first->exchange(false)) {
                QMetaObject::invokeMethod(qApp, meanwhile, Qt::QueuedConnection);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            res.set_content(answer(method), "text/xml; charset=utf-8");
        });
    }
    void answerWith(int status, const std::string& body)
    {
        server.onPost("/svc/Common.asmx", [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "text/xml; charset=utf-8");
        });
    }
    static std::string answer(const std::string& method)
    {
        return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" + method +
               "Response xmlns=\"http://ws.example/Common\"/></soap:Body></soap:Envelope>";
    }
    // The method's argument elements as "name=text", in order.
    QStringList lastArguments() const
    {
        QStringList out;
        for (const auto& [name, text] : sentSoapCall(server.requests().back().body).args) {
            out << name + "=" + text;
        }
        return out;
    }
    void fillPersonal(frmPreferences& d)
    {
        d.txtFirstName->setText("Ann & Bo");
        d.txtLastName->setText("<O'Neil>");
        d.txtEMail->setText("ann@example.com");
        d.txtCD->setText("P&7");
    }

    TestHttpServer server;
};

TEST_F(PreferencesServiceTest, PersonalAndContactReachTheServiceInOrderAndEscaped)
{
    answerWith(200, answer("updateCustomer"));
    frmPreferences& d = open();
    fillPersonal(d);
    d.cmdPersonal->click();
    EXPECT_EQ(takeBoxes(), QStringList{"Thanks you for registering with Oddmark"});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(lastArguments(), QStringList({"mac=1A2B-3C4D", "firstname=Ann & Bo", "lastname=<O'Neil>",
                                            "email=ann@example.com", "code=P&7"}));
    const std::string body = server.requests().back().body;
    EXPECT_NE(body.find("<firstname>Ann &amp; Bo</firstname><lastname>&lt;O'Neil&gt;</lastname>"), std::string::npos);

    answerWith(200, answer("sendEMail"));
    showPage(5);
    d.cboContact->setCurrentIndex(6);
    d.txtMessage->setPlainText("Fish & <chips>");
    d.cmdContactUs->click();
    EXPECT_EQ(takeBoxes(),
              QStringList{"An E-Mail has been sent to Oddmark Support\r\nThank you for your collaboration"});
    EXPECT_EQ(lastArguments(), QStringList({"pMac=1A2B-3C4D", "pFirstName=Ann & Bo", "pLastName=<O'Neil>",
                                            "pEMail=ann@example.com", "pRecipient=Others", "pMessage=Fish & <chips>"}));
    EXPECT_NE(server.requests().back().body.find("Fish &amp; &lt;chips&gt;"), std::string::npos);
}

TEST_F(PreferencesServiceTest, AFaultOrAClosedPortIsReportedAsAFailure)
{
    ClosedPort closed;
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"fault",
         [this] {
             answerWith(500, "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                             "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>no</faultstring>"
                             "</soap:Fault></soap:Body></soap:Envelope>");
         }},
        {"closed port", [&] { DK_PATH = QStringLiteral("http://127.0.0.1:%1/svc").arg(closed.port()); }},
    };
    for (const Case& c : cases) {
        c.setUp();
        frmPreferences& d = open();
        fillPersonal(d);
        d.cmdPersonal->click();
        ASSERT_EQ(boxes.size(), 1) << c.what;
        EXPECT_EQ(boxes[0].icon, MsgBox::Icon::Critical) << c.what;
        EXPECT_TRUE(boxes[0].text.startsWith("An error happend")) << c.what;
        boxes.clear();
        EXPECT_EQ(gPromoCode, "P&7");
        showPage(5);
        d.cboContact->setCurrentIndex(0);
        d.txtMessage->setPlainText("Hi");
        d.cmdContactUs->click();
        ASSERT_EQ(boxes.size(), 1) << c.what;
        EXPECT_EQ(boxes[0].icon, MsgBox::Icon::Critical) << c.what;
        boxes.clear();
        delete dialog;
    }
}

// An edit made while Apply waits, for the service (taken in by its pump after the answer) or for
// the ticker (which pumps while it updates), is not taken as applied: the file keeps what was
// applied, and the next switch or Close asks.
TEST_F(PreferencesServiceTest, EditsMadeWhileApplyWaitsAreKeptAndAskedAbout)
{
    const QString thanks = "Thanks you for registering with Oddmark";
    struct Case
    {
        const char* what;
        int page;
        std::function<void(frmPreferences&)> meanwhile;
        std::function<void(frmPreferences&)> then;
        MsgBox::Answer answer; // to the question
        QStringList boxes;     // from Apply on
        const char* written;
        bool closed;
    };
    const Case cases[] = {
        {"Personal, then a page switch answered Yes",
         1,
         [](frmPreferences& d) { QTest::keyClicks(d.txtLastName, "X"); },
         [this](frmPreferences&) { clickSideBar(2); },
         MsgBox::Yes,
         {thanks, kQuestion, thanks},
         "LastName=BoX\n",
         false},
        {"Personal, Close pressed meanwhile, answered No",
         1,
         [](frmPreferences& d) {
             QTest::keyClicks(d.txtLastName, "X");
             d.cmdClose->click();
         },
         [](frmPreferences&) {},
         MsgBox::No,
         {kQuestion},
         "LastName=Bo\n",
         true},
        {"General, then Close answered No",
         2,
         [](frmPreferences& d) { d.cboSpeedNews->setCurrentIndex(0); },
         [](frmPreferences& d) { d.cmdClose->click(); },
         MsgBox::No,
         {kQuestion},
         "SpeedNews=3\n",
         true},
    };
    for (const Case& c : cases) {
        QFile::remove(gAppPath + "/desktop.ini");
        frmPreferences& d = open();
        showPage(c.page);
        d.txtFirstName->setText("Ann");
        d.txtLastName->setText("Bo");
        d.txtEMail->setText("a@b.c");
        answerLate("updateCustomer", [&] { c.meanwhile(d); });
        ticker.onCall = [&] { c.meanwhile(d); };
        MsgBox::setHandler([&](const MsgBox::Request& r) {
            boxes << r;
            return r.buttons == MsgBox::Buttons::YesNo ? c.answer : MsgBox::Ok;
        });
        (c.page == 1 ? d.cmdPersonal : d.cmdGeneral)->click();
        c.then(d);
        EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
        EXPECT_TRUE(settingsText().contains(c.written)) << c.what << "\n" << settingsText().toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog.isNull(), c.closed) << c.what;
        delete dialog;
    }
}

// While a call waits, a press on the side bar neither asks, switches the page nor folds the bar.
TEST_F(PreferencesServiceTest, ASideBarPressWhileACallWaitsDoesNothing)
{
    frmPreferences& d = open();
    d.txtFirstName->setText("Ann");
    d.txtLastName->setText("Bo");
    d.txtEMail->setText("a@b.c");
    answerLate("updateCustomer", [&] {
        QTest::keyClicks(d.txtFirstName, "X"); // a switch now would ask about it
        clickSideBar(2);
        clickSideBar(0);
    });
    d.cmdPersonal->click();
    EXPECT_EQ(takeBoxes(), QStringList{"Thanks you for registering with Oddmark"});
    EXPECT_EQ(d.currentPage(), 1);
    EXPECT_TRUE(d.fPersonal->isVisible());
    EXPECT_EQ(d.usbPref->Bar(0)->State(), 1) << "the bar stays open";
    EXPECT_EQ(server.requests().size(), 1u);

    // Once the call is over, the side bar switches again, asking about the edit.
    clickSideBar(2);
    EXPECT_EQ(takeBoxes(), QStringList{kQuestion});
    EXPECT_EQ(d.currentPage(), 2);
}

} // namespace
