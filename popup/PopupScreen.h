#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

// What the pop-ups read of the screen, in pixels; tests install a fixed one.
class PopupScreen
{
public:
    virtual ~PopupScreen() = default;
    // The client size of a full-screen window: where the usable screen ends at the right and bottom,
    // less a caption's height; alerts rise from just below it.
    virtual QSize fullScreenClient() const;
    // The whole screen holding point (else the one under the pointer), in desktop coordinates:
    // balloons are kept on it.
    virtual QRect screenGeometry(QPoint point) const;
    virtual QPoint cursorPos() const;

    static const PopupScreen& current();
    // Null puts the real screen back.
    static void install(std::unique_ptr<PopupScreen> screen);
};
