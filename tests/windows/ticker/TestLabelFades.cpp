#include "LabelFades.h"

#include "Routines.h"
#include "WinColor.h"
#include "ucFormattedLabel.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A label whose every ForeColor setting is recorded; the pauses between steps are counted.
class FadeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        label = new ucFormattedLabel;
        label->resize(200, 40);
        QObject::connect(label, &ucFormattedLabel::PropertyChanged, [this](const QString& key) {
            if (key == QLatin1String("ForeColor")) {
                settings.append(label->ForeColor());
            }
        });
        LabelFades::setStepPause([this] {
            ++pauses;
            if (onPause) {
                onPause(pauses);
            }
        });
    }
    void TearDown() override
    {
        LabelFades::setStepPause({});
        delete label;
    }

    // The colours a fade steps through, from 5 % to 105 %.
    static QList<quint32> steps(quint32 from, quint32 to)
    {
        QList<quint32> result;
        for (int p = 5; p <= 105; p += 5) {
            result.append(static_cast<quint32>(
                BlendColor(static_cast<int32_t>(from), static_cast<int32_t>(to), static_cast<int16_t>(p))));
        }
        return result;
    }

    ucFormattedLabel* label = nullptr;
    QList<quint32> settings;
    int pauses = 0;
    std::function<void(int)> onPause;
};

TEST_F(FadeTest, FadeOutStepsToTheBackgroundAndEndsOnIt)
{
    label->setCaption("Jets at Bills");
    label->setBackColor(0x203040);
    settings.clear();
    FadeOutLabel(0x400040, label);

    QList<quint32> expected = steps(0x400040, 0x203040);
    expected.append(0x203040);
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(settings.size(), 22);
    // Worked out by hand: blue 0x40 to 0x20, green 0 to 0x30, red stays 0x40.
    EXPECT_EQ(settings.at(0), 0x3E0240u); // 5 %: 64 - 1.6 and 2.4, to the nearest
    EXPECT_EQ(settings.at(2), 0x3B0740u); // 15 %: 59.2 and 7.2
    EXPECT_EQ(settings.at(9), 0x301840u); // 50 %
    EXPECT_EQ(settings.at(19), 0x203040u);
    EXPECT_EQ(settings.at(20), 0x203040u); // 105 % is held at 100 %
    EXPECT_EQ(pauses, 21);
    EXPECT_EQ(label->ForeColor(), 0x203040u);
}

TEST_F(FadeTest, FadeInStepsFromTheBackgroundAndEndsOnTheColour)
{
    label->setBackColor(0xFFFFFF);
    settings.clear();
    FadeInLabel(0x400040, label); // no caption test: an empty label fades in too

    QList<quint32> expected = steps(0xFFFFFF, 0x400040);
    expected.append(0x400040);
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(pauses, 21);
    EXPECT_EQ(label->ForeColor(), 0x400040u);
}

TEST_F(FadeTest, FadeOutOfAnEmptyLabelTakesTheBackgroundAtOnce)
{
    label->setCaption("   "); // stored trimmed: empty
    label->setBackColor(0x123456);
    settings.clear();
    FadeOutLabel(0x400040, label);
    EXPECT_EQ(settings, QList<quint32>{0x123456});
    EXPECT_EQ(pauses, 0);
}

TEST_F(FadeTest, ColourEqualToTheBackgroundRunsEveryStepUnchanged)
{
    label->setCaption("x");
    label->setBackColor(0x00FF00);
    settings.clear();
    FadeOutLabel(0x00FF00, label);
    FadeInLabel(0x00FF00, label);
    EXPECT_EQ(settings, QList<quint32>(44, 0x00FF00));
    EXPECT_EQ(pauses, 42);
}

TEST_F(FadeTest, SystemColoursAreMixedAsWhatTheyShow)
{
    // The label's default background is the button face: the steps mix its RGB, and the text
    // ends on the system colour itself.
    label->setCaption("x");
    label->setBackColor(WinColor::ButtonFace);
    const quint32 face = WinColor::resolve(WinColor::ButtonFace);
    settings.clear();
    FadeOutLabel(0x400040, label);
    QList<quint32> expected = steps(0x400040, face);
    expected.append(WinColor::ButtonFace);
    EXPECT_EQ(settings, expected);

    settings.clear();
    FadeInLabel(WinColor::WindowText, label);
    expected = steps(face, WinColor::resolve(WinColor::WindowText));
    expected.append(WinColor::WindowText);
    EXPECT_EQ(settings, expected);
}

TEST_F(FadeTest, BackgroundChangedDuringTheFadeIsFollowed)
{
    label->setCaption("x");
    label->setBackColor(0x000000);
    onPause = [this](int pause) {
        if (pause == 10) {
            label->setBackColor(0xFFFFFF);
        }
    };
    settings.clear();
    FadeOutLabel(0x0000FF, label);
    ASSERT_EQ(settings.size(), 22);
    EXPECT_EQ(settings.at(9), steps(0x0000FF, 0x000000).at(9));
    EXPECT_EQ(settings.at(10), steps(0x0000FF, 0xFFFFFF).at(10));
    EXPECT_EQ(settings.last(), 0xFFFFFFu);
}

TEST_F(FadeTest, LabelGoneDuringTheFadeEndsIt)
{
    label->setCaption("x");
    onPause = [this](int pause) {
        if (pause == 3) {
            delete label;
            label = nullptr;
        }
    };
    FadeOutLabel(0x400040, label);
    EXPECT_EQ(pauses, 3);
    FadeInLabel(0x400040, nullptr);
    EXPECT_EQ(pauses, 3);
}

// The default wait between steps runs the event loop: a timer due during the fade fires within
// it, and the steps keep their colours.
TEST_F(FadeTest, DefaultWaitKeepsEventsFlowing)
{
    LabelFades::setStepPause({});
    label->setBackColor(0x000000);
    int fired = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++fired; });
    ticker.start();
    FadeInLabel(0x00FF00, label);
    EXPECT_GT(fired, 5) << "a 1 ms timer over 21 waits of 5 ms";
    EXPECT_EQ(settings.mid(0, 21), steps(0x000000, 0x00FF00));
}

} // namespace
