#include "WindowHints.h"

#include "XcbImage.h"

#include <QByteArray>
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

// The name the running window manager gives itself on its check window.
QByteArray windowManagerName(xcb_connection_t* c)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const XcbImage::Reply<xcb_get_property_reply_t> check{xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr)};
    if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) < 4)
        return {};
    const xcb_window_t wm = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
    const XcbImage::Reply<xcb_get_property_reply_t> name{xcb_get_property_reply(
        c, xcb_get_property(c, 0, wm, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 0, 64), nullptr)};
    if (!name || name->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(name.get())), xcb_get_property_value_length(name.get())};
}

void putToolbarTypeFirst(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t toolbar = atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    if (type == XCB_ATOM_NONE || toolbar == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> types = atomList(c, window, type);
    if (!types.empty() && types.front() == toolbar)
        return;
    types.insert(types.begin(), toolbar);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, uint32_t(types.size()),
                        types.data());
}

// True when the window is typed a toolbar.
bool holdFrameFixed(WId id)
{
    xcb_connection_t* c = XcbImage::connection();
    if (!c || !id)
        return false;
    const auto window = xcb_window_t(id);
    addSkipStates(c, window);
    fixMotifHints(c, window);
    if (windowManagerName(c) != "Openbox")
        return false;
    putToolbarTypeFirst(c, window);
    return true;
}

class FixedFrame : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow()) {
            return false;
        }
        // Sent after the X window exists and before it is mapped.
        if (event->type() == QEvent::Show && holdFrameFixed(widget->internalWinId()) &&
            !widget->windowFlags().testFlag(Qt::FramelessWindowHint)) {
            // Openbox gives a new toolbar no focus; a dialog asks for it once mapped.
            QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] {
                if (window && window->isVisible()) {
                    window->activateWindow();
                }
            });
        }
        // Some window managers minimise any window. Nothing lists this one, so nothing would bring
        // it back (and a modal one would hold its owner): it comes back at once.
        if (event->type() == QEvent::WindowStateChange && widget->isMinimized()) {
            QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] {
                if (window && window->isMinimized()) {
                    window->showNormal();
                }
            });
        }
        return false;
    }
};

} // namespace

void fixedFrame(QWidget* window)
{
    if (!window || QGuiApplication::platformName() != u"xcb")
        return;
    window->installEventFilter(new FixedFrame(window));
}

} // namespace WindowHints
