#pragma once

#include <QString>
#include <QWidget>

// Stands in for a Flash movie, which this platform cannot play: an empty area of the served size
// that remembers the movie's address and lets clicks through to the window beneath.
class FlashPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit FlashPlaceholder(QWidget* parent = nullptr);

    void LoadMovie(int layer, const QString& url);
    QString movie() const { return m_movie; }

private:
    QString m_movie;
};
