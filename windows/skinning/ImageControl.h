#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

// An image control: shows a picture at its own size and carries a Tag. Its mouse presses are
// passed to whoever listens (hover pictures hand them to their window).
class ImageControl : public QLabel
{
    Q_OBJECT

public:
    explicit ImageControl(QWidget* parent = nullptr);

    QString Tag;

    // Sets the picture and takes its size; a null picture empties the control.
    void setPicture(const QPixmap& picture);
    QPixmap picture() const { return m_picture; }

signals:
    void mouseDown(Qt::MouseButton button, QPoint position);
    void mouseMoved(QPoint position);
    // A left press on the control and its release over it; a press dragged off first is none.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double-click is nothing: one press per double-click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    bool m_pressed = false;
};
