#pragma once

#include "InprocUnknown.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

class QObject;

// The pop-up library's public class as its hosts bind to it: create it by ProgID through the class
// registry (InprocServer::create<_DisplayMsg>(Popup::ProgId, Popup::IID__DisplayMsg)), call it, and
// release it; pop-up windows live on after the object is released.
namespace Popup {
constexpr char LibraryId[] = "{B3AE0FBA-5B64-453B-88CC-71F6BD44B252}";
constexpr char CLSID_DisplayMsg[] = "{28B7D694-E594-4726-B322-2F37D07A6235}";
constexpr char IID__DisplayMsg[] = "{24A157CB-77FF-4294-A030-3ECA588F9920}";
constexpr char IID_IconType[] = "{4CA609FC-2EDE-4019-AC5C-DFC087BB78AF}";
constexpr char ProgId[] = "Popup.DisplayMsg";
} // namespace Popup

enum IconType : qint32
{
    vbExclamation = 48,
    vbCritical = 16,
    vbInformation = 64,
    vbNone = 0,
};

// Hosts are called back by member name on their QObject (slots or Q_INVOKABLE):
//   MsgBack(QString caption)            a balloon button
//   MsgBack(QVariant& item, bool& flag) a balloon's close box ("MiscEv", Cancel), its auto-close,
//                                       an alert's text or OK button; setting the flag to false
//                                       keeps the pop-up (close box: true keeps it)
//   InputBack(QString text)             an "Input" balloon's OK ("first,second") or Cancel
// A host without the member, with another argument count, gone, or throwing, is ignored.
// The methods' order is part of the binary contract. Arguments are only read, never written back.
class _DisplayMsg : public InprocUnknown
{
public:
    // Shows a balloon; with vbMod it returns when the balloon has closed, otherwise once shown.
    virtual void popUpBalloon(const QString& Message, const QString& title = QString(), IconType Icon = vbNone,
                              bool showClose = true, qint16 autoCloseTime = 0, qint16 fontSize = 8,
                              const QString& fontFace = QStringLiteral("MS Sans Serif"),
                              bool PutAtCurrentMousePos = true, qint16 XinPixels = 0, qint16 YinPixels = 0,
                              bool Button1 = false, const QString& Caption1 = QString(), bool Button2 = false,
                              const QString& Caption2 = QString(), bool Button3 = false,
                              const QString& Caption3 = QString(), QObject* FormX = nullptr, bool vbMod = true,
                              qint16 intBoxes = 1, const QString& Style = QStringLiteral("Balloon"),
                              const QVariant& ItemData = QVariant()) = 0;

    // Shows a slide-in alert and returns after it has risen: empty, or the error that stopped it.
    // Colours are Windows colour values (red in the low byte; bit 31 with an index: a system colour).
    virtual QString DisplayAlert(QObject* FormX, const QString& MessageText, qint32 Duration, qint16 Intervals = 0,
                                 qint16 Sound = 0, const QVariant& ItemData = QString(), quint32 Color1 = 0xFF953D,
                                 quint32 Color2 = 0xFFFFFF, qint32 Angle = -100, quint32 ForeColor = 0) = 0;

protected:
    ~_DisplayMsg() = default;
};
