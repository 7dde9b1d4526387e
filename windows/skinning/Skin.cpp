/*
 * Turns a skin picture into a window shape by dropping every pixel that matches the top-left
 * colour. It then gives a skinned window the picture, a fixed size, that shape and, when asked, a
 * docked place.
 */
#include "Skin.h"

#include "Pictures.h"
#include "Screen.h"
#include "SkinnedForm.h"

#include <QList>
#include <QRect>

QRegion RegionFromBitmap(const QImage& Picture)
{
    if (Picture.isNull()) {
        return {};
    }
    const QImage image = Picture.convertToFormat(QImage::Format_ARGB32);
    // The key is compared as full ARGB after conversion, so a pixel with the same RGB but a
    // different alpha stays in the shape.
    const QRgb key = image.pixel(0, 0);
    const int width = image.width();
    // One rectangle per run of non-key pixels, row by row: already in the banded order a region
    // is made of, so the region takes them in one step.
    QList<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int start = -1;
        // x runs one past the last column and counts it as key, which closes a run that reaches
        // the right edge. For example, non-key pixels 3..9 in a row of width 10 give QRect(3, y,
        // 7, 1).
        for (int x = 0; x <= width; ++x) {
            const bool isKey = x == width || line[x] == key;
            if (!isKey && start < 0) {
                start = x;
            } else if (isKey && start >= 0) {
                runs.append(QRect(start, y, x - start, 1));
                start = -1;
            }
        }
    }
    QRegion region;
    region.setRects(runs.constData(), static_cast<int>(runs.size()));
    return region;
}

bool ApplySkin(SkinnedForm& Form, const QString& FileName, bool Dock)
{
    const auto picture = Pictures::load(FileName);
    if (!picture) {
        return false;
    }
    Form.setSkinPicture(*picture);
    Form.setFixedSize(picture->size());
    const QRegion region = RegionFromBitmap(picture->toImage());
    if (region.isEmpty()) {
        Form.clearMask();
    } else {
        Form.setMask(region);
    }
    if (Dock) {
        const QRect screen = Screen::geometry();
        Form.move(screen.x() + screen.width() - Form.width(), screen.y());
    }
    return true;
}
