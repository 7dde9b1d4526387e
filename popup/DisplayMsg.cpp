/*
 * Implements the pop-up library's reference-counted object. It is counted in Globals for its whole
 * life and answers queries only for its own interface and IUnknown. Each call builds a new window:
 * a frmBalloon for balloons and a frmVeskStyle for alerts.
 */
#include "DisplayMsg.h"

#include "Globals.h"
#include "frmBalloon.h"
#include "frmVeskStyle.h"

DisplayMsg::DisplayMsg()
{
    Globals::addLiveObject();
}

DisplayMsg::~DisplayMsg()
{
    Globals::removeLiveObject();
}

InprocPtr<_DisplayMsg> DisplayMsg::create()
{
    // m_references starts at 1, which is the reference handed to the caller.
    return InprocPtr<_DisplayMsg>(new DisplayMsg());
}

Inproc::Result DisplayMsg::QueryInterface(const char* interfaceId, void** object)
{
    // A null out-pointer is refused before anything is written; an unknown ID leaves *object null.
    if (!object) {
        return Inproc::Pointer;
    }
    *object = nullptr;
    if (!Inproc::sameId(interfaceId, Popup::IID__DisplayMsg) && !Inproc::sameId(interfaceId, Inproc::IID_IUnknown)) {
        return Inproc::NoInterface;
    }
    // The reference is added before the pointer is handed out, so the caller must release it.
    AddRef();
    *object = static_cast<_DisplayMsg*>(this);
    return Inproc::Ok;
}

unsigned long DisplayMsg::AddRef()
{
    return ++m_references;
}

unsigned long DisplayMsg::Release()
{
    // The decremented value is used rather than read again, so only the call that reaches zero
    // deletes the object.
    const unsigned long left = --m_references;
    if (left == 0) {
        delete this;
    }
    return left;
}

void DisplayMsg::popUpBalloon(const QString& Message, const QString& title, IconType Icon, bool showClose,
                              qint16 autoCloseTime, qint16 fontSize, const QString& fontFace, bool PutAtCurrentMousePos,
                              qint16 XinPixels, qint16 YinPixels, bool Button1, const QString& Caption1, bool Button2,
                              const QString& Caption2, bool Button3, const QString& Caption3, QObject* FormX,
                              bool vbMod, qint16 intBoxes, const QString& Style, const QVariant& ItemData)
{
    // The arguments are brace-initialised into one value in parameter order.
    frmBalloon::popUpBalloon(
        {Message,   title,     Icon,     showClose, autoCloseTime, fontSize, fontFace, PutAtCurrentMousePos,
         XinPixels, YinPixels, Button1,  Caption1,  Button2,       Caption2, Button3,  Caption3,
         FormX,     vbMod,     intBoxes, Style,     ItemData});
}

QString DisplayMsg::DisplayAlert(QObject* FormX, const QString& MessageText, qint32 Duration, qint16 Intervals,
                                 qint16 Sound, const QVariant& ItemData, quint32 Color1, quint32 Color2, qint32 Angle,
                                 quint32 ForeColor)
{
    auto* alert = new frmVeskStyle();
    alert->ItemData = ItemData;
    alert->Angle = Angle;
    alert->Color1 = Color1;
    alert->Color2 = Color2;
    alert->setForeColor(ForeColor);
    alert->setHost(FormX);
    // An empty result means the alert was shown. On any error the alert is deleted here and the
    // error is passed back.
    const QString error = alert->Display(MessageText, Duration, Intervals, Sound);
    if (!error.isEmpty()) {
        delete alert;
    }
    return error;
}
