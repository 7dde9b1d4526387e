#include "frmProgress.h"

#include "Pictures.h"
#include "ProgressBar.h"
#include "Screen.h"
#include "WindowHints.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>

frmProgress::frmProgress(QWidget* parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    // A fixed dialog border with no title bar, kept out of the task bar.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    WindowHints::fixedFrame(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(286 + 4, 52 + 4);
    setWindowIcon(Pictures::programIcon());

    lblAction = new QLabel(QStringLiteral("Checking for new version..."), this);
    lblAction->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    lblAction->setFont(font);
    lblAction->setGeometry(2 + 6, 2 + 4, 273, 13);

    pb = new ProgressBar(this);
    pb->setGeometry(2 + 4, 2 + 22, 277, 23);
}

void frmProgress::setAction(const QString& text)
{
    lblAction->setText(text);
    if (!m_loaded) {
        m_loaded = true;
        const QRect screen = Screen::geometry();
        move(screen.center() - rect().center());
        show();
    }
}

QString frmProgress::action() const
{
    return lblAction->text();
}

void frmProgress::closeEvent(QCloseEvent* event)
{
    // Without a control box only the caller closes the window: the download still drives its bar.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QFrame::closeEvent(event);
}
