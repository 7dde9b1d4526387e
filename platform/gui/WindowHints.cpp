#include "WindowHints.h"

#include "XcbImage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace WindowHints {
namespace {

// On a window that holds the hints: 1 an owned window, 2 a fixed frame.
constexpr char kNoTask[] = "oddmarkNoTask";
// On a window withdrawn behind Qt's back: its _NET_WM_STATE atoms.
constexpr char kStates[] = "oddmarkWithdrawnStates";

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
// tools and pop-ups and removes it from any other window as it maps it, so it is written just after
// Qt's map; a window manager reads it again when it changes.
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

// The state hint a window manager reads when it maps the window: normal, not iconic.
void normalStateHint(xcb_connection_t* c, xcb_window_t window)
{
    // flags, input, initial state, icon pixmap, icon window, icon x and y, icon mask, window group
    uint32_t hints[9] = {};
    const XcbImage::Reply<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr)};
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        std::copy_n(data, std::min(9, xcb_get_property_value_length(reply.get()) / 4), hints);
    }
    constexpr uint32_t StateHint = 2, NormalState = 1;
    hints[0] |= StateHint;
    hints[2] = NormalState;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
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
        showNormal(window);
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
    window->setProperty(kNoTask, fixed ? 2 : 1);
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

void showNormal(QWidget* window)
{
    if (!window)
        return;
    xcb_connection_t* c = XcbImage::connection();
    if (c && window->internalWinId() && window->isMinimized() && !window->isVisible()) {
        // Qt maps it as it leaves its minimised state, before its show: what the map needs is
        // written first. A window manager dropped the states when it was hidden.
        const auto id = xcb_window_t(window->internalWinId());
        normalStateHint(c, id);
        // Qt takes any later state change of a window it once minimised itself for a minimise,
        // until it reads a state other than iconic here; the window manager writes its own on the map.
        // Nor may it be mapped as hidden.
        const xcb_atom_t netState = atom(c, "_NET_WM_STATE");
        std::vector<xcb_atom_t> states = atomList(c, id, netState);
        if (std::erase(states, atom(c, "_NET_WM_STATE_HIDDEN")) > 0) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netState, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                                states.data());
        }
        const xcb_atom_t wmState = atom(c, "WM_STATE");
        const uint32_t normal[] = {1, XCB_WINDOW_NONE};
        if (wmState != XCB_ATOM_NONE) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, wmState, wmState, 32, 2, normal);
        }
        if (const int kind = window->property(kNoTask).toInt()) {
            holdHints(id, kind == 2);
        }
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
}

bool withdraw(QWidget* window)
{
    xcb_connection_t* c = XcbImage::connection();
    if (!c || !window || !window->internalWinId())
        return false;
    const auto id = xcb_window_t(window->internalWinId());
    // A window manager drops the states as the window goes; they are kept for its return.
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states = atomList(c, id, state);
    // It comes back on screen, whether or not it went minimised.
    std::erase(states, atom(c, "_NET_WM_STATE_HIDDEN"));
    window->setProperty(kStates, QVariant::fromValue(QList<uint>(states.begin(), states.end())));
    xcb_unmap_window(c, id);
    // ICCCM 4.1.4: a synthetic UnmapNotify tells the window manager the window is withdrawn.
    xcb_unmap_notify_event_t notify{};
    notify.response_type = XCB_UNMAP_NOTIFY;
    notify.event = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    notify.window = id;
    xcb_send_event(c, 0, notify.event, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
    return true;
}

bool unwithdraw(QWidget* window)
{
    xcb_connection_t* c = XcbImage::connection();
    if (!c || !window || !window->internalWinId() || !window->property(kStates).isValid())
        return false;
    const auto id = xcb_window_t(window->internalWinId());
    const QList<uint> kept = window->property(kStates).value<QList<uint>>();
    window->setProperty(kStates, QVariant());
    const std::vector<xcb_atom_t> states(kept.begin(), kept.end());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_map_window(c, id);
    xcb_flush(c);
    return true;
}

} // namespace WindowHints
