/*
 * Hides, withdraws or minimises an owner's visible top-level child windows and marks each with a
 * dynamic property, so bringBack later restores exactly the marked ones. takeAway and keepAway set
 * the mark; bringBack clears it and puts the window back through WindowHints.
 */
#include "OwnedWindows.h"

#include "WindowHints.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace OwnedWindows {
namespace {

constexpr char kAway[] = "oddmarkAwayWithOwner";

// Only direct children count, and they are held as QPointers so that a window destroyed while
// another is hidden or shown reads as null and is skipped; a null owner gives an empty list.
QList<QPointer<QWidget>> ownedBy(QWidget* owner)
{
    QList<QPointer<QWidget>> owned;
    if (!owner) {
        return owned;
    }
    for (QObject* child : owner->children()) {
        auto* window = qobject_cast<QWidget*>(child);
        // Menus and other pop-ups close by themselves.
        if (window && window->isWindow() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip) {
            owned << window;
        }
    }
    return owned;
}

} // namespace

void takeAway(QWidget* owner)
{
    for (const QPointer<QWidget>& window : ownedBy(owner)) {
        if (!window || !window->isVisible()) {
            continue;
        }
        window->setProperty(kAway, true);
        if (window->isModal()) {
            if (!WindowHints::withdraw(window)) {
                window->setWindowState(window->windowState() | Qt::WindowMinimized);
            }
        } else {
            window->hide();
        }
    }
}

void keepAway(QWidget* window)
{
    if (window) {
        window->setProperty(kAway, true);
    }
}

void bringBack(QWidget* owner)
{
    for (const QPointer<QWidget>& window : ownedBy(owner)) {
        if (!window || !window->property(kAway).toBool()) {
            continue;
        }
        // Setting an invalid QVariant removes the dynamic property, so a later bringBack leaves
        // this window alone unless takeAway or keepAway marks it again.
        window->setProperty(kAway, QVariant());
        // When unwithdraw returns false, WindowHints::showNormal is used instead.
        if (!WindowHints::unwithdraw(window)) {
            WindowHints::showNormal(window);
        }
    }
}

} // namespace OwnedWindows
