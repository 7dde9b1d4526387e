#include "MsgScroller.h"
#include "ucFormattedLabel.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

// Pictures for a person to look at, written under the build folder; never compared pixel by pixel.
namespace {

QString screenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(ODDMARK_SCREENSHOT_DIR));
    return QStringLiteral(ODDMARK_SCREENSHOT_DIR "/") + name;
}

void save(QWidget& widget, const QString& name)
{
    const QString path = screenshotPath(name);
    QFile::remove(path);
    const QImage picture = widget.grab().toImage();
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST(ControlScreenshots, MarqueeWithColouredItems)
{
    MsgScroller line;
    line.setFont(QFont(QStringLiteral("Courier New"), 10));
    line.setBackColor(0x000000);
    line.setForeColor(0xC0C0C0);
    line.resize(480, 22);
    line.show();
    const struct
    {
        const char* text;
        quint32 colour;
    } items[] = {
        {"NFL Jets -3.5 (-110) to -4 (-115)", 0x00FF00},
        {"NBA Knicks +6 to +5.5", 0x00FFFF},
        {"MLB Mets -150 to -165", 0x0000FF},
        {"NHL Rangers o5.5 (-120)", cMessageData::LineColour},
    };
    for (const auto& item : items) {
        line.AddItem(QString::fromLatin1(item.text));
        line.setItemColor(line.ListCount(), item.colour);
    }
    line.Refresh();
    save(line, QStringLiteral("marquee-still.png"));

    line.setScroll(true);
    for (int i = 0; i < 40; ++i)
        QMetaObject::invokeMethod(&line, "tmrScroll_Timer");
    save(line, QStringLiteral("marquee-scrolled.png"));
}

TEST(ControlScreenshots, LabelWithMixedTags)
{
    ucFormattedLabel label;
    label.setFont(QFont(QStringLiteral("Lucida Console"), 10));
    label.setBackColor(0xF0F0F0);
    label.setForeColor(0x202020);
    label.resize(260, 40);
    label.show();
    label.setWordWrap(true);
    label.setAutosize(true);
    label.setCaption("<b>Sun 14:05</b> <i>NFL</i><br><c=&HC00000>Jets</c> at <c=255>Giants</c> "
                     "<u>-3.5</u> <s>-3</s> total 44.5, the last word wraps");
    save(label, QStringLiteral("label-mixed-tags.png"));
}

} // namespace
