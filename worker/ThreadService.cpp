/*
 * Exposes one Thread as a bus object. Each public slot first passes fromOwner, which refuses calls
 * after release and calls from any connection but the recorded owner, then hands its arguments to
 * the held Thread. Object paths for the Form and the progress display become bus links that
 * address the owner, and an empty path or "/" stands for none. Release is one-way, and released is
 * emitted at most once.
 */
#include "ThreadService.h"

#include "BusLinks.h"
#include "Thread.h"
#include "mThread.h"

#include <QDBusMessage>

namespace {

// What a client passes for "no object".
bool isNone(const QDBusObjectPath& path)
{
    // Either form counts as none, so a client may pass "/" where the bus signature demands an
    // object path.
    return path.path().isEmpty() || path.path() == QLatin1String("/");
}

} // namespace

ThreadService::ThreadService(const QDBusConnection& bus, const QString& owner, RegistryHandler registry)
    : m_bus(bus), m_owner(owner), m_thread(new Thread(std::move(registry), this))
{}

void ThreadService::initialize()
{
    // A thread that served an earlier object starts this one as a new thread would.
    ThreadInternetSettings() = InternetSettings();
    m_thread->Initialize();
}

void ThreadService::releaseObject()
{
    // The owner's Release and a client leaving the bus can both arrive here; the flag makes the
    // second call do nothing, so Thread::Release and released run once.
    if (m_released) {
        return;
    }
    m_released = true;
    m_thread->Release();
    emit released();
}

bool ThreadService::fromOwner()
{
    if (m_released) {
        // After release every slot fails with UnknownObject and never reaches the Thread again.
        sendErrorReply(QDBusError::UnknownObject, QStringLiteral("Released"));
        return false;
    }
    // The sender of the call being handled must equal the owner recorded at creation.
    if (message().service() != m_owner) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not the creator of this object"));
        return false;
    }
    return true;
}

void ThreadService::Caption(const QString& value)
{
    if (fromOwner()) {
        m_thread->setCaption(value);
    }
}

void ThreadService::Form(const QDBusObjectPath& value)
{
    if (fromOwner()) {
        // A null link means the Thread calls nobody back.
        m_thread->setForm(isNone(value) ? nullptr : std::make_shared<BusFormLink>(m_bus, m_owner, value.path()));
    }
}

void ThreadService::OpenURL(const QString& url)
{
    if (fromOwner()) {
        m_thread->OpenURL(url);
    }
}

void ThreadService::InternetFileAttributes(const QString& url)
{
    if (fromOwner()) {
        m_thread->InternetFileAttributes(url);
    }
}

void ThreadService::Download(const QString& url, const QString& target, const QDBusObjectPath& progress, bool unzip)
{
    if (fromOwner()) {
        m_thread->Download(
            url, target,
            isNone(progress) ? nullptr : std::make_shared<BusProgressLink>(m_bus, m_owner, progress.path()), unzip);
    }
}

void ThreadService::WebServiceConnect(const QString& url, const QString& soapNamespace, const QString& method,
                                      const QString& arguments)
{
    if (fromOwner()) {
        m_thread->WebServiceConnect(url, soapNamespace, method, arguments);
    }
}

void ThreadService::FileAttributes(const QString& url)
{
    if (fromOwner()) {
        m_thread->FileAttributes(url);
    }
}

void ThreadService::Release()
{
    if (fromOwner()) {
        releaseObject();
    }
}
