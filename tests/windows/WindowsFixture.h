#pragma once

#include "CycleTestSupport.h"
#include "HotSpots.h"
#include "Screen.h"
#include "mMain.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program folder with an images folder, a private configuration folder (the registry store),
// an injected 1920 x 1080 screen and empty program state.
class WindowsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(config.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        CycleTestSupport::useProgramFolder(folder.path());
        gModules.clear();
        gHotSpots.clear();
        Screen::setGeometryProvider([] { return QRect(0, 0, 1920, 1080); });
    }
    void TearDown() override
    {
        Screen::setGeometryProvider({});
        gModules.clear();
        gHotSpots.clear();
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    // A picture of one colour in the images folder.
    void writePicture(const QString& name, QSize size, QColor color)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(gImagesPath + "/" + name, "PNG"));
    }

    void writeSettings(const QByteArray& text)
    {
        QFile file(gAppPath + "/desktop.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir folder;
    QTemporaryDir config;
    QByteArray savedConfig;
};
