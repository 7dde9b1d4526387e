#pragma once

#include "ClientLinks.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QString>

#include <functional>
#include <memory>

class OrgOddmarkFetchwellClientInterface;

// The Form of a worker object: an object on the client's bus connection. Each callback waits
// for the client to return, however long it takes; a client that is gone fails at once. A
// callback the bus refuses (too large, or any other error while the client is still there)
// becomes the request's failure callback, so the client never waits for nothing.
class BusFormLink : public FormLink
{
public:
    BusFormLink(const QDBusConnection& bus, const QString& client, const QString& path);
    ~BusFormLink() override;

    void DoneURL(const QString& Text, const QString& Caption) override;
    void DoneDownload(bool Result, const QString& Caption) override;
    void DoneFileAttributes(qint32 Size, const QDateTime& Date, const QString& Caption) override;
    void DoneWebService(const XmlDocument* Document, const QString& Caption) override;

private:
    // Made on first use, on the thread that calls back.
    OrgOddmarkFetchwellClientInterface& proxy();
    // Sends the callback unless its text is too large for the bus, and the failure callback when
    // that did not reach a client that is still there.
    void deliver(qint64 textBytes, const std::function<QDBusPendingCall()>& callback,
                 const std::function<QDBusPendingCall()>& failure);
    bool clientIsThere() const;

    QDBusConnection m_bus;
    QString m_client;
    QString m_path;
    std::unique_ptr<OrgOddmarkFetchwellClientInterface> m_proxy;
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
