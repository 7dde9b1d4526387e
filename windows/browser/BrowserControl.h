#pragma once

#include <QString>

class QWidget;

// The embedded web browser a window may carry, as the window builder places and navigates it.
class BrowserControl
{
public:
    virtual ~BrowserControl() = default;
    virtual QWidget* widget() = 0;
    virtual void Navigate(const QString& url) = 0;
};
