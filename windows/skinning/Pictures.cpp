/*
 * Resolves names given by the server to files under gImagesPath. Each path part is matched exactly
 * first, then ignoring case. It loads pictures, the hand pointer and the program icon from these
 * files, with built-in fallbacks when a file is missing.
 */
#include "Pictures.h"

#include "mMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStyle>

namespace Pictures {

QString imageFile(const QString& Name)
{
    QString name = Name;
    name.replace(u'\\', u'/');
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    // An empty name or one starting with "/" is refused, so the path always starts inside the
    // images folder.
    if (parts.isEmpty() || name.startsWith(u'/')) {
        return {};
    }
    QString path = gImagesPath;
    for (const QString& part : parts) {
        // "." and ".." are refused rather than resolved, which keeps the result under the folder.
        if (part == QLatin1String("..") || part == QLatin1String(".")) {
            return {};
        }
        const QString exact = path + u'/' + part;
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        // When several entries differ only in case, the first one listed wins.
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& entry) {
            return entry.compare(part, Qt::CaseInsensitive) == 0;
        });
        if (match == entries.end()) {
            return {};
        }
        path += u'/' + *match;
    }
    // A name that ends at a folder gives empty.
    return QFileInfo(path).isFile() ? path : QString();
}

std::optional<QPixmap> load(const QString& Name)
{
    const QString path = imageFile(Name);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    QPixmap picture(path);
    if (picture.isNull()) {
        return std::nullopt;
    }
    return picture;
}

QCursor handCursor()
{
    const auto picture = load(QStringLiteral("hand.ico"));
    if (!picture) {
        return QCursor(Qt::PointingHandCursor);
    }
    // A hand points with its topmost painted pixel.
    const QImage image = picture->toImage();
    // Rows are scanned top-down and left to right, so the hot spot is the first pixel with any
    // alpha. A fully transparent picture uses (0, 0).
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return QCursor(*picture, x, y);
            }
        }
    }
    return QCursor(*picture, 0, 0);
}

QIcon programIcon()
{
    const QString path = imageFile(QStringLiteral("icon.ico"));
    QIcon icon(path);
    if (path.isEmpty() || icon.availableSizes().isEmpty()) {
        return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    }
    return icon;
}

} // namespace Pictures
