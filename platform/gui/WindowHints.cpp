#include "WindowHints.h"

#include "XcbImage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace WindowHints {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const XcbImage::Reply<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<xcb_atom_t> atomList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    std::vector<xcb_atom_t> atoms;
    const XcbImage::Reply<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr)};
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return atoms;
}

// Adds the two states to the unmapped window's _NET_WM_STATE; Qt merges its own into it on map.
void addSkipStates(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> atoms = atomList(c, window, state);
    bool changed = false;
    for (const xcb_atom_t a : wanted) {
        if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end()) {
            atoms.push_back(a);
            changed = true;
        }
    }
    if (changed) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.data());
    }
}

// Motif hints: flags, functions, decorations, input mode, status.
enum : uint32_t
{
    MotifFunctions = 1,
    MotifDecorations = 2,
    MotifMove = 4,
    MotifClose = 32,
    MotifResizeHandle = 4,
    MotifMinimizeButton = 32,
    MotifMaximizeButton = 64,
};

void fixMotifHints(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return;
    uint32_t hints[5] = {};
    const XcbImage::Reply<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, motif, motif, 0, 5), nullptr)};
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        std::copy_n(data, std::min(5, xcb_get_property_value_length(reply.get()) / 4), hints);
    }
    hints[0] |= MotifFunctions;
    hints[1] = MotifMove | MotifClose;
    if (hints[0] & MotifDecorations) {
        hints[2] &= ~uint32_t(MotifResizeHandle | MotifMinimizeButton | MotifMaximizeButton);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, hints);
}

void holdHints(WId id, bool fixed)
{
    xcb_connection_t* c = XcbImage::connection();
    if (!c || !id)
        return;
    const auto window = xcb_window_t(id);
    addSkipStates(c, window);
    if (fixed) {
        fixMotifHints(c, window);
    }
}

// The window's owner as the window manager knows it. Qt writes WM_TRANSIENT_FOR only for dialogs,
// tools and pop-ups and removes it from any other window as it maps it, so it is written here just
// after Qt's map request, which the server takes before a window manager sees the map.
void holdOwner(QWidget* window)
{
    xcb_connection_t* c = XcbImage::connection();
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!c || !owner || !window->internalWinId())
        return;
    const auto ownerWindow = xcb_window_t(owner->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->internalWinId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerWindow);
}

// A window minimised by a window manager or a task bar, and still minimised once the events of the
// moment are handled (its owner's among them).
void minimised(QWidget* window)
{
    if (!window->isMinimized())
        return;
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner) {
        // Nothing lists it, so nothing would bring it back (and a modal one would hold its owner):
        // it comes back at once.
        window->showNormal();
    } else if (owner->isVisible() && !owner->isMinimized()) {
        // An owned window goes only with its owner (openbox takes the owner with it): the owner is
        // minimised too, and brings it back when it comes back.
        owner->setWindowState(owner->windowState() | Qt::WindowMinimized);
    }
}

class NoTask : public QObject
{
public:
    NoTask(QObject* parent, bool fixed) : QObject(parent), m_fixed(fixed) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow()) {
            return false;
        }
        // Sent after the X window exists and before it is mapped.
        if (event->type() == QEvent::Show) {
            holdHints(widget->internalWinId(), m_fixed);
        }
        // Sent after the map request.
        if (event->type() == QEvent::ShowToParent && !m_fixed) {
            holdOwner(widget);
        }
        if (event->type() == QEvent::WindowStateChange && widget->isMinimized()) {
            QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] {
                if (window) {
                    minimised(window);
                }
            });
        }
        return false;
    }

private:
    bool m_fixed;
};

void holdNoTask(QWidget* window, bool fixed)
{
    if (!window || QGuiApplication::platformName() != u"xcb")
        return;
    window->installEventFilter(new NoTask(window, fixed));
}

} // namespace

void fixedFrame(QWidget* window)
{
    holdNoTask(window, true);
}

void ownedWindow(QWidget* window)
{
    holdNoTask(window, false);
}

} // namespace WindowHints
