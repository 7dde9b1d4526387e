#pragma once

#include <QFrame>

class QLabel;
class ProgressBar;

// A small window that says what is being fetched, with a bar that the download moves.
// Setting its caption shows it, centred on the screen.
class frmProgress : public QFrame
{
    Q_OBJECT

public:
    explicit frmProgress(QWidget* parent = nullptr);

    // Sets the label's text and shows the window when it is not shown yet.
    void setAction(const QString& text);
    QString action() const;

    QLabel* lblAction = nullptr;
    ProgressBar* pb = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_loaded = false;
};
