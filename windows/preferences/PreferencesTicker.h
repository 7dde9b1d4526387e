#pragma once

#include <QString>

// What the preferences dialog changes on the running ticker window.
class PreferencesTicker
{
public:
    virtual ~PreferencesTicker() = default;
    // Shows or hides the logo pictures ("Image") or the labels' pictures ("ucFormattedLabel").
    virtual void ShowHideLogo(const QString& Control, bool hide) = 0;
    // The marquee line of the object with action Action scrolls speed pixels per tick.
    virtual void SetMarqueeSpeed(int speed, int Action) = 0;
};

// The ticker window of the run (gDesktopForm), looked up at each call; nothing when there is none.
PreferencesTicker& desktopFormTicker();
