/*
 * Test helpers for a side bar control. A gtest printer shows QString values as quoted text in
 * failures, a recorder turns each uSideBar signal into one line of text in arrival order, and two
 * functions deliver synthetic mouse events straight to a widget. The recorder connects in its
 * constructor and disconnects in its destructor, so its lambdas, which capture this, cannot run
 * after it is gone. Copying is deleted because a copy would not own those connections. Tests read
 * the lines with take(), and can set cancelRedraw before an action to make the Redrawing handler
 * ask the bar to skip the redraw.
 */
#pragma once

#include "clsBarItem.h"
#include "clsBarNode.h"
#include "uSideBar.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QStringList>

#include <ostream>

// Lets gtest show a QString in assertion messages as quoted UTF-8 text rather than as an opaque
// object.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Records every event of a side bar, in order, as short texts.
class SideBarRecorder
{
public:
    explicit SideBarRecorder(uSideBar& bar)
    {
        // The bar itself is the context object, so each connection also ends when the bar is
        // destroyed; the handle is kept only for the destructor.
        m_connections << QObject::connect(&bar, &uSideBar::Click, &bar,
                                          [this](QObject* o) { add("Click " + name(o)); });
        m_connections << QObject::connect(&bar, &uSideBar::Redrawed, &bar, [this] { add("Redrawed"); });
        // Redrawing hands over its cancel flag by reference, and the handler writes cancelRedraw
        // into it on every redraw, so a test can change the flag between actions without
        // reconnecting.
        m_connections << QObject::connect(&bar, &uSideBar::Redrawing, &bar, [this](bool& cancel) {
            add("Redrawing");
            cancel = cancelRedraw;
        });
        m_connections << QObject::connect(&bar, &uSideBar::Changing, &bar, [this] { add("Changing"); });
        m_connections << QObject::connect(&bar, &uSideBar::Changed, &bar,
                                          [this](const QString& what, QObject* o, const QString& extra) {
                                              // For example, what "Caption", a node captioned
                                              // Sports and extra "x" record as: Changed Caption
                                              // bar:Sports 'x'.
                                              add(QString("Changed %1 %2 '%3'").arg(what, name(o), extra));
                                          });
        m_connections << QObject::connect(&bar, &uSideBar::MouseDown, &bar, [this](short b, short s, float x, float y) {
            // Button, shift state and coordinates are kept in signal order, so arguments 1, 0,
            // 10.5, 4 become MouseDown 1 0 10.5 4.
            add(QString("MouseDown %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y));
        });
        m_connections << QObject::connect(&bar, &uSideBar::MouseMove, &bar, [this](short b, short s, float x, float y) {
            add(QString("MouseMove %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y));
        });
        m_connections << QObject::connect(&bar, &uSideBar::MouseUp, &bar, [this](short b, short s, float x, float y) {
            add(QString("MouseUp %1 %2 %3 %4").arg(b).arg(s).arg(x).arg(y));
        });
        m_connections << QObject::connect(&bar, &uSideBar::KeyDown, &bar,
                                          [this](short k, short s) { add(QString("KeyDown %1 %2").arg(k).arg(s)); });
        m_connections << QObject::connect(&bar, &uSideBar::KeyUp, &bar,
                                          [this](short k, short s) { add(QString("KeyUp %1 %2").arg(k).arg(s)); });
    }

    ~SideBarRecorder()
    {
        for (const QMetaObject::Connection& c : m_connections) {
            QObject::disconnect(c);
        }
    }
    SideBarRecorder(const SideBarRecorder&) = delete;
    SideBarRecorder& operator=(const SideBarRecorder&) = delete;

    // A node is tested before an item; any other object records as other and a null pointer as
    // none, so a Click with no target still records as Click none.
    static QString name(QObject* o)
    {
        if (auto* bar = qobject_cast<clsBarNode*>(o)) {
            return "bar:" + bar->Caption();
        }
        if (auto* item = qobject_cast<clsBarItem*>(o)) {
            return "item:" + item->Text();
        }
        return o ? "other" : "none";
    }

    // The events recorded since the last call.
    QStringList take() { return std::exchange(events, {}); }

    // Lines in the order their signals arrived, emptied by take().
    QStringList events;
    bool cancelRedraw = false;

private:
    QList<QMetaObject::Connection> m_connections;
    void add(const QString& e) { events.append(e); }
};

// Maps pos to a global position for the event and sends it synchronously, so the widget's
// handlers, and any recorder, have run before this returns.
inline void sendMouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::NoButton,
                      Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, w.mapToGlobal(pos), button, buttons, modifiers);
    QCoreApplication::sendEvent(&w, &event);
}

// A move with no button held, as when hovering.
inline void moveTo(QWidget& w, QPointF pos)
{
    sendMouse(w, QEvent::MouseMove, pos);
}

inline void pressAt(QWidget& w, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The pressed button is passed both as the event's button and as the held buttons, as a real
    // press reports them.
    sendMouse(w, QEvent::MouseButtonPress, pos, button, button, modifiers);
}
