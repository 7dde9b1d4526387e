#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// What the X server itself holds for windows and the screen, read over a connection of the test's
// own, whatever the test's Qt platform is.
class XDisplay
{
public:
    XDisplay() : c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(c) == 0) {
            root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        }
    }
    ~XDisplay() { xcb_disconnect(c); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ok() const { return root != 0; }
    xcb_connection_t* connection() const { return c; }
    // Waits until the server has handled every request sent so far.
    void sync() const { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    struct Window
    {
        xcb_window_t id = 0;
        QRect geometry;
        bool overrideRedirect = false;
    };

    // The mapped windows straight under the root, bottom to top.
    QList<Window> topLevels() const
    {
        QList<Window> found;
        const Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)};
        if (!tree) {
            return found;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes{
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr)};
            const Reply<xcb_get_geometry_reply_t> geometry{
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr)};
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
                found.append({children[i], QRect(geometry->x, geometry->y, geometry->width, geometry->height),
                              attributes->override_redirect != 0});
            }
        }
        return found;
    }

    QSize screenSize() const
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        return QSize(screen->width_in_pixels, screen->height_in_pixels);
    }

    // The names of the atoms in an ATOM-typed property.
    QStringList atoms(xcb_window_t window, const char* property) const
    {
        QStringList names;
        const Reply<xcb_get_property_reply_t> reply{
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr)};
        if (!reply || reply->format != 32) {
            return names;
        }
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) {
            const Reply<xcb_get_atom_name_reply_t> name{
                xcb_get_atom_name_reply(c, xcb_get_atom_name(c, data[i]), nullptr)};
            if (name) {
                names << QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                             xcb_get_atom_name_name_length(name.get()));
            }
        }
        return names;
    }

    // The 32-bit values of a property of any type (_MOTIF_WM_HINTS, WM_NORMAL_HINTS).
    QList<quint32> values(xcb_window_t window, const char* property) const
    {
        QList<quint32> found;
        const Reply<xcb_get_property_reply_t> reply{
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(property), XCB_ATOM_ANY, 0, 64), nullptr)};
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
            for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) {
                found << data[i];
            }
        }
        return found;
    }

    // What is wrong with the window's Motif hints (flags, functions, decorations) for a fixed frame,
    // empty when nothing: it may be moved and closed, never resized (2), minimised (8) or
    // maximised (16), and shows no resize handle (decoration 4).
    QString notFixedFrame(xcb_window_t window) const
    {
        const QList<quint32> motif = values(window, "_MOTIF_WM_HINTS");
        if (motif.size() < 3 || !(motif[0] & 1)) {
            return QStringLiteral("no Motif functions");
        }
        const QString hints = QStringLiteral(": functions %1, decorations %2").arg(motif[1]).arg(motif[2]);
        if (motif[1] & (2 | 8 | 16)) {
            return QStringLiteral("resize, minimise or maximise allowed") + hints;
        }
        if ((motif[1] & (4 | 32)) != (4 | 32)) {
            return QStringLiteral("no move or no close") + hints;
        }
        if ((motif[0] & 2) && (motif[2] & 4)) {
            return QStringLiteral("a resize handle") + hints;
        }
        return {};
    }

    QString name(xcb_window_t window) const
    {
        const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom("_NET_WM_NAME"), XCB_ATOM_ANY, 0, 256), nullptr)};
        if (!reply || reply->format != 8) {
            return {};
        }
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    }

    // A part of the screen as the root window shows it (what a compositor put there, if one
    // runs), or of one window's own pixels, in window coordinates.
    QImage image(QRect area) const { return image(root, area); }
    QImage image(xcb_window_t window, QRect area) const
    {
        const Reply<xcb_get_image_reply_t> reply{
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(area.x()),
                                              int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
                                nullptr)};
        // 24- and 32-bit windows both come as 32 bits a pixel; the alpha byte is left out.
        if (!reply || xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4) {
            return {};
        }
        return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                      QImage::Format_RGB32)
            .copy();
    }

    // The window holding the compositing-manager selection of the screen; 0 without one.
    xcb_window_t compositor() const
    {
        const Reply<xcb_get_selection_owner_reply_t> reply{
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_WM_CM_S0")), nullptr)};
        return reply ? reply->owner : 0;
    }

    xcb_atom_t atom(const char* name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply{
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr)};
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

private:
    struct Free
    {
        void operator()(void* p) const { std::free(p); }
    };
    template <class T>
    using Reply = std::unique_ptr<T, Free>;

    xcb_connection_t* c;
    xcb_window_t root = 0;
};
