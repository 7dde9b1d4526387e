/*
 * Declares the concrete object behind _DisplayMsg. It is a final class built only through
 * create(), and its private destructor means it ends only through Release. Its reference count is
 * atomic.
 */
#pragma once

#include "DisplayMsgInterface.h"
#include "InprocServer.h"

#include <atomic>

// The library's public class: each call makes a new pop-up window; the object holds nothing.
class DisplayMsg final : public _DisplayMsg
{
public:
    // A new object with one reference for the caller.
    static InprocPtr<_DisplayMsg> create();

    // Answers only IID__DisplayMsg and IUnknown; any other ID gives NoInterface.
    Inproc::Result QueryInterface(const char* interfaceId, void** object) override;
    unsigned long AddRef() override;
    unsigned long Release() override;

    void popUpBalloon(const QString& Message, const QString& title, IconType Icon, bool showClose, qint16 autoCloseTime,
                      qint16 fontSize, const QString& fontFace, bool PutAtCurrentMousePos, qint16 XinPixels,
                      qint16 YinPixels, bool Button1, const QString& Caption1, bool Button2, const QString& Caption2,
                      bool Button3, const QString& Caption3, QObject* FormX, bool vbMod, qint16 intBoxes,
                      const QString& Style, const QVariant& ItemData) override;
    QString DisplayAlert(QObject* FormX, const QString& MessageText, qint32 Duration, qint16 Intervals, qint16 Sound,
                         const QVariant& ItemData, quint32 Color1, quint32 Color2, qint32 Angle,
                         quint32 ForeColor) override;

private:
    // Construction and destruction are private, so instances come only from create() and are
    // deleted only by Release.
    DisplayMsg();
    ~DisplayMsg();

    // The count is atomic so AddRef and Release from different threads do not lose counts; it
    // starts at 1 for the creator.
    std::atomic<unsigned long> m_references{1};
};
