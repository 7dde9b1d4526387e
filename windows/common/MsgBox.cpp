/*
 * Message boxes go through show(), which packs its arguments into a Request and hands it to the
 * installed handler when there is one, else to realBox. realBox builds a modal QMessageBox, maps
 * Icon and Buttons onto Qt's icons and standard buttons, runs it and maps the pressed button back
 * to the Answer numbers. The handler is one static shared by all calls, so an installed handler
 * answers every box until it is replaced.
 */
#include "MsgBox.h"

#include "WindowHints.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace MsgBox {
namespace {
Handler& handler()
{
    static Handler h;
    return h;
}

Answer realBox(const Request& request)
{
    QMessageBox box;
    // A box belongs to the window that asks; it is no task of its own.
    WindowHints::fixedFrame(&box);
    // Plain text: any markup in the text shows as typed rather than being rendered.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setWindowTitle(request.title);
    switch (request.icon) {
    case Icon::None:
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    switch (request.buttons) {
    case Buttons::OkOnly:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The focus goes back to the window that asked: a window manager may pass it elsewhere.
    const QPointer<QWidget> asking = QApplication::activeWindow();
    // The guard runs after exec() returns, whichever return below is taken, and only when the
    // asking window still exists and is visible.
    const auto giveBack = qScopeGuard([&] {
        if (asking && asking->isVisible()) {
            asking->activateWindow();
        }
    });
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Cancel:
        return Cancel;
    default:
        // Ok has no case of its own: it and any other result land here, giving Ok except in a
        // Yes/No box, where they give No.
        return request.buttons == Buttons::YesNo ? No : Ok;
    }
}
} // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

Answer show(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    const Request request{text, title, icon, buttons};
    // With a handler installed no box is built at all: the handler sees the Request and chooses
    // the Answer.
    return handler() ? handler()(request) : realBox(request);
}

} // namespace MsgBox
