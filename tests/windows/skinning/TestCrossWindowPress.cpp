// Two presses that Qt pairs into a double-click across two windows reach the second window as a
// press, as they come from the window system (with their time stamps); a double-click within one
// window stays one.
#include "MsgScroller.h"
#include "SkinnedForm.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

TEST(CrossWindowPressTest, APressPairedWithAnotherWindowsPressIsAPressOfItsOwn)
{
    // A skinned window with a marquee line, whose items open on a double-click, and the window
    // that stood over it, as the board stands over the ticker.
    SkinnedForm ticker;
    ticker.setGeometry(0, 0, 320, 40);
    auto* line = new MsgScroller(&ticker);
    line->setGeometry(10, 10, 300, 22);
    line->AddItem("first", "G1");
    line->AddItem("second", "G2");
    ticker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ticker));

    QStringList events;
    QObject::connect(line, &MsgScroller::HotSpotClick, [&](int msg) { events << QString("open %1").arg(msg); });
    QObject::connect(line, &MsgScroller::MouseDown, [&](short, short, float, float) { events << "press"; });
    QObject::connect(line, &MsgScroller::Click, [&] { events << "click"; });

    const MarqueeLayout::ItemHotSpot second = line->lastFrame().HotSpots[1];
    const QPoint onItem = line->mapTo(&ticker, QPoint((second.Left + second.Right) / 2 + 1,
                                                      (line->lastFrame().RowTop + line->lastFrame().RowBottom) / 2));
    const QPoint global = ticker.mapToGlobal(onItem);

    struct Case
    {
        const char* what;
        bool firstOnOther; // the first press went to the other window
        bool otherGoes;    // that window is gone before the second press
        QStringList expected;
    };
    const Case cases[] = {
        {"both presses on the ticker", false, false, {"press", "click", "open 2"}},
        {"the first on the window over it", true, false, {"press", "click"}},
        {"the first on a window gone since", true, true, {"press", "click"}},
    };
    ulong time = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto other = std::make_unique<QWidget>();
        other->setGeometry(ticker.geometry());
        other->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
        time += 10000;
        const auto send = [&](QWindow* window, QEvent::Type type, Qt::MouseButtons state, ulong at) {
            qt_handleMouseEvent(window, QPointF(onItem), QPointF(global), state, Qt::LeftButton, type, {}, int(at));
        };
        // The pointer over the item; it does not move from here on.
        send(ticker.windowHandle(), QEvent::MouseMove, Qt::NoButton, time);
        events.clear();
        QWindow* first = c.firstOnOther ? other->windowHandle() : ticker.windowHandle();
        send(first, QEvent::MouseButtonPress, Qt::LeftButton, time + 1);
        send(first, QEvent::MouseButtonRelease, Qt::NoButton, time + 2);
        if (c.otherGoes) {
            other.reset();
        }
        send(ticker.windowHandle(), QEvent::MouseButtonPress, Qt::LeftButton, time + 100);
        send(ticker.windowHandle(), QEvent::MouseButtonRelease, Qt::NoButton, time + 101);
        EXPECT_EQ(events, c.expected);
    }
}

} // namespace
