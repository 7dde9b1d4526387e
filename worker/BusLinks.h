#pragma once

#include "ClientLinks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

class QObject;

// The Form of a worker object: an object on the client's bus connection. A callback is sent
// without waiting for the client; a client that is gone gets nothing. A callback the bus
// refuses (too large, or any other error while the client is still there) becomes the
// request's failure callback, so the client never waits for nothing; that failure callback
// goes out before any later callback of the same object. Replies are watched on the thread
// that calls back, which runs an event loop.
class BusFormLink : public FormLink
{
public:
    BusFormLink(const QDBusConnection& bus, const QString& client, const QString& path);
    ~BusFormLink() override;
    BusFormLink(const BusFormLink&) = delete;
    BusFormLink& operator=(const BusFormLink&) = delete;

    void DoneURL(const QString& Text, const QString& Caption) override;
    void DoneDownload(bool Result, const QString& Caption) override;
    void DoneFileAttributes(qint32 Size, const QDateTime& Date, const QString& Caption) override;
    void DoneWebService(const XmlDocument* Document, const QString& Caption) override;

private:
    QDBusMessage callback(const QString& member, const QVariantList& arguments) const;
    // Sends the callback unless its text is too large for the bus, in which case the failure
    // callback goes instead.
    void deliver(qint64 textBytes, const QDBusMessage& callback, const QDBusMessage& failure);
    // Acts on the outcome of the callback still out: waits for it first when asked.
    void settle(bool wait);
    bool clientIsThere() const;

    QDBusConnection m_bus;
    QString m_client;
    QString m_path;
    // The last callback sent whose outcome is not yet known, and what replaces it when refused.
    std::optional<std::pair<QDBusPendingCall, QDBusMessage>> m_outstanding;
    // Parent of the reply watchers, on the thread that calls back.
    QObject* m_watchers = nullptr;
};

// A progress object on the client's bus connection, read and written through its properties.
class BusProgressLink : public ProgressLink
{
public:
    BusProgressLink(const QDBusConnection& bus, const QString& client, const QString& path);

    bool setValue(const QString& member, qint32 value) override;
    std::optional<qint32> value(const QString& member) override;

private:
    QDBusConnection m_bus;
    QString m_client;
    QString m_path;
};
