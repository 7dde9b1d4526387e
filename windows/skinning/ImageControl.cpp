#include "ImageControl.h"

#include <QMouseEvent>

#include <utility>

ImageControl::ImageControl(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ImageControl::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    setPixmap(picture);
    if (!picture.isNull()) {
        resize(picture.size() / picture.devicePixelRatio());
    }
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    emit mouseDown(event->button(), event->position().toPoint());
    event->accept();
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = std::exchange(m_pressed, false) && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Passed on as before: the window hears every release.
    QLabel::mouseReleaseEvent(event);
    if (click) {
        emit clicked();
    }
}

void ImageControl::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event->position().toPoint());
    // Kept here: passed on to the window, its hover would take back what the control shows.
    event->accept();
}
