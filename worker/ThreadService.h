#pragma once

#include "RegistryHandler.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

class Thread;

// One worker object on the bus: lives on its own thread, answers only the connection that
// created it, and hands its members to the Thread it holds.
class ThreadService : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    ThreadService(const QDBusConnection& bus, const QString& owner, RegistryHandler registry);

    // Object creation, on the object's thread.
    void initialize();
    // The release of an object whose client left the bus.
    void releaseObject();

public slots:
    void Caption(const QString& value);
    void Form(const QDBusObjectPath& value);
    void OpenURL(const QString& url);
    void InternetFileAttributes(const QString& url);
    void Download(const QString& url, const QString& target, const QDBusObjectPath& progress, bool unzip);
    void WebServiceConnect(const QString& url, const QString& soapNamespace, const QString& method,
                           const QString& arguments);
    void FileAttributes(const QString& url);
    void Release();

signals:
    // The object is done with; its thread may end.
    void released();

private:
    bool fromOwner();

    QDBusConnection m_bus;
    QString m_owner;
    Thread* m_thread;
    bool m_released = false;
};
