#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

// Saves a picture of the whole screen: what the run command shows of a ticker run without a display.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: oddmark-screenshot <file.png>\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "oddmark-screenshot: cannot grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
