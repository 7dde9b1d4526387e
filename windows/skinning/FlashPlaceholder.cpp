/*
 * A placeholder widget that keeps the latest movie address and lets mouse events through.
 */
#include "FlashPlaceholder.h"

FlashPlaceholder::FlashPlaceholder(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void FlashPlaceholder::LoadMovie(int layer, const QString& url)
{
    // The layer is ignored, and a later call replaces the address.
    Q_UNUSED(layer);
    m_movie = url;
}
