#include "Art.h"

#include <QGuiApplication>

#include <cstdio>

// Draws the demo's skins, pictures and sounds into <folder>/100, the ticker's module package, and a
// preview sheet of them beside the folder.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: oddmark-demo-art <resources folder>\n");
        return 2;
    }
    QString error;
    if (!Art::writePackageFolder(QString::fromLocal8Bit(argv[1]) + QLatin1String("/100"), &error)) {
        std::fprintf(stderr, "oddmark-demo-art: %s\n", qPrintable(error));
        return 1;
    }
    const QString preview = QString::fromLocal8Bit(argv[1]) + QLatin1String("-preview.png");
    if (!Art::previewSheet().save(preview)) {
        std::fprintf(stderr, "oddmark-demo-art: cannot write %s\n", qPrintable(preview));
        return 1;
    }
    return 0;
}
