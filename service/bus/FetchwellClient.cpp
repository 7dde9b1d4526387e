/*
 * Client side of FetchwellThread, reached over the session bus. The FetchwellLink singleton finds
 * the process owning the worker's bus name with GetNameOwner, or starts the worker program and
 * waits for the name to gain an owner. It then asks the factory for one worker object per handle.
 * Until that object path arrives, each handle's Impl queues its settings and requests and sends
 * them in order once the path is known. The worker calls back to a FetchwellRoute at a path this
 * process registers; the route checks the sender and hands the call to the form by member name.
 * When the worker cannot be reached or refuses a request, the Impl delivers the failure callback
 * itself. An Impl stays in the link's m_live table until it is both released and dead, so late
 * callbacks still find it.
 */
#include "FetchwellClient.h"

#include "CallByName.h"
#include "ClassRegistry.h"
#include "FetchwellIdentity.h"
#include "WebService.h"
#include "XmlDocument.h"

#include "FetchwellClientAdaptor.h"
#include "FetchwellProgressAdaptor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <climits>
#include <functional>
#include <vector>

namespace {

// The kind of callback a handle still owes; deliverFailure picks the failure values by it, and
// None means nothing is outstanding.
enum class Request
{
    None,
    URL,
    Download,
    Attributes,
    WebService,
};

// Prefix of every path this process registers, for routes and progress relays alike, followed by a
// nextId number, for example "/org/oddmark/FetchwellClient/3".
const QString kClientRoot = QStringLiteral("/org/oddmark/FetchwellClient/");
const QString kFactoryInterface = QStringLiteral("org.oddmark.Fetchwell.Factory");
const QString kThreadInterface = QStringLiteral("org.oddmark.Fetchwell.Thread");
// How long a started worker may take to own its bus name: 10 seconds, or the milliseconds
// FETCHWELL_START_TIMEOUT_MS names (the tests give a busy machine more).
int startTimeoutMs()
{
    bool ok = false;
    const int named = qEnvironmentVariableIntValue("FETCHWELL_START_TIMEOUT_MS", &ok);
    // For example, FETCHWELL_START_TIMEOUT_MS=30000 gives 30000; unset, non-numeric, 0 or negative
    // gives 10000.
    return ok && named > 0 ? named : 10000;
}
// The worker waits on our callbacks and answers requests as soon as its object is free.
constexpr int kNoTimeout = INT_MAX;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

} // namespace

// Receives one handle's callbacks at its own path and passes them to the handle.
class FetchwellRoute : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    // A weak reference: the route does not keep its handle alive, and once the Impl is gone
    // fromWorker refuses every call.
    explicit FetchwellRoute(std::weak_ptr<FetchwellThread::Impl> impl) : m_impl(std::move(impl)) {}

public slots:
    // Exported through FetchwellClientAdaptor; each slot turns the worker's bus types into the
    // arguments of the form's callback.
    void DoneURL(const QString& text, const QString& caption);
    void DoneDownload(bool result, const QString& caption);
    void DoneFileAttributes(int size, const QString& date, const QString& caption);
    void DoneWebService(const QString& document, const QString& caption);

private:
    // The handle, when the call comes from its worker.
    std::shared_ptr<FetchwellThread::Impl> fromWorker();
    std::weak_ptr<FetchwellThread::Impl> m_impl;
};

// Exposes a progress object (any QObject with int properties Min, Max and Value) to the worker.
// When the object goes, the path goes with it, so the worker's next access fails.
class FetchwellProgressRelay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Min READ min WRITE setMin)
    Q_PROPERTY(int Max READ max WRITE setMax)
    Q_PROPERTY(int Value READ value WRITE setValue)
public:
    // The relay registers itself with its adaptor at path; when the target dies, the path is
    // unregistered at once, while the relay object lives on until deleted.
    FetchwellProgressRelay(QObject* target, QString path) : m_target(target), m_path(std::move(path))
    {
        new FetchwellProgressAdaptor(this);
        bus().registerObject(m_path, this, QDBusConnection::ExportAdaptors);
        connect(target, &QObject::destroyed, this, [this] { bus().unregisterObject(m_path); });
    }
    ~FetchwellProgressRelay() override { bus().unregisterObject(m_path); }

    int min() const { return read("Min"); }
    void setMin(int v) { write("Min", v); }
    int max() const { return read("Max"); }
    void setMax(int v) { write("Max", v); }
    int value() const { return read("Value"); }
    void setValue(int v) { write("Value", v); }

private:
    // m_target is a QPointer: after the target is destroyed, reads give 0 and writes are dropped.
    int read(const char* name) const { return m_target ? m_target->property(name).toInt() : 0; }
    void write(const char* name, int v)
    {
        if (m_target) {
            m_target->setProperty(name, v);
        }
    }

    QPointer<QObject> m_target;
    QString m_path;
};

// The process's one link to the worker program: finds or starts it and notices when it goes.
class FetchwellLink : public QObject
{
    Q_OBJECT
public:
    static FetchwellLink& instance();

    // Gets the handle its worker object, now or once the worker runs.
    void acquire(const std::shared_ptr<FetchwellThread::Impl>& impl);
    // Forgets a handle that is released and has nothing outstanding.
    void finish(FetchwellThread::Impl* impl) { m_live.remove(impl); }
    // One counter shared by routes and progress relays, starting at 1, so no two registered paths
    // share a number.
    quint64 nextId() { return ++m_lastId; }

private:
    FetchwellLink();
    void lookUpOwner();
    void startWorker();
    void ready(const QString& owner);
    void failWaiting();
    void ownerChanged(const QString& oldOwner, const QString& newOwner);

    // Unknown goes to LookingUp, then to Ready or to Starting; Starting becomes Ready when the
    // watcher sees the name gain an owner. The start timer, a failed start or the owner leaving
    // returns the state to Unknown.
    enum class State
    {
        Unknown,
        LookingUp,
        Starting,
        Ready,
    };
    State m_state = State::Unknown;
    QString m_owner;
    QDBusServiceWatcher m_watcher;
    QTimer m_startTimer;
    // Handles waiting for a worker object; ready and failWaiting empty this list.
    std::vector<std::weak_ptr<FetchwellThread::Impl>> m_waiting;
    // Handles not yet finished, kept alive for callbacks that come after their release.
    QHash<FetchwellThread::Impl*, std::shared_ptr<FetchwellThread::Impl>> m_live;
    quint64 m_lastId = 0;
};

struct FetchwellThread::Impl : std::enable_shared_from_this<FetchwellThread::Impl>
{
    ~Impl();

    // Sends now when the worker object exists, later when it is being made.
    void send(const QString& member, const QVariantList& args, Request request);
    // Caption and Form: sent in order with the requests, with no reply asked for, as nothing
    // waits on a setting.
    void set(const QString& member, const QVariant& value);
    QDBusMessage call(const QString& member, const QVariantList& args) const;
    void created(const QString& owner, const QString& path);
    // The worker cannot be reached: an outstanding request ends in its failure callback.
    void lost();
    void deliverFailure();
    void deliver(QVariantList args, const char* member);
    void release();
    void finishIfDone();

    QPointer<QObject> form;
    QString caption;
    QString routePath;
    FetchwellRoute* route = nullptr;
    FetchwellProgressRelay* progress = nullptr;
    // Set by release; afterwards the handle sends nothing and gets no failure callback.
    bool released = false;
    // True once the worker is unreachable or has answered Release; together with released it ends
    // the handle.
    bool dead = false;
    bool releaseSent = false;
    Request outstanding = Request::None;
    QString owner;
    // The worker's object, once made. Plain messages reach it: a generated proxy would ask the
    // bus to track the worker's name for every object, a round trip before the first call.
    QString objectPath;
    // Closures for sends and settings made before the object path was known; created runs them in
    // order, and lost drops them.
    std::vector<std::function<void()>> queued;
};

std::shared_ptr<FetchwellThread::Impl> FetchwellRoute::fromWorker()
{
    auto impl = m_impl.lock();
    // Only the worker process that holds the object may call its window back.
    if (impl && !impl->owner.isEmpty() && message().service() == impl->owner) {
        return impl;
    }
    // The caller gets an AccessDenied error reply, and the slot returns with nothing delivered.
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not the worker of this request"));
    return nullptr;
}

void FetchwellRoute::DoneURL(const QString& text, const QString& caption)
{
    if (const auto impl = fromWorker()) {
        impl->deliver({text, caption}, "DoneURL");
    }
}

void FetchwellRoute::DoneDownload(bool result, const QString& caption)
{
    if (const auto impl = fromWorker()) {
        impl->deliver({result, caption}, "DoneDownload");
    }
}

void FetchwellRoute::DoneFileAttributes(int size, const QString& date, const QString& caption)
{
    if (const auto impl = fromWorker()) {
        // An empty date becomes a null QDateTime, the zero date of the header; any other date is
        // parsed as ISO.
        const QDateTime when = date.isEmpty() ? QDateTime() : QDateTime::fromString(date, Qt::ISODate);
        impl->deliver({qint32(size), when, caption}, "DoneFileAttributes");
    }
}

void FetchwellRoute::DoneWebService(const QString& document, const QString& caption)
{
    const auto impl = fromWorker();
    if (!impl) {
        return;
    }
    // The worker passes the answer on as it came; it is read here as the worker read it.
    const std::optional<XmlDocument> loaded = SoapResultDocument(ReadSoapAnswer(document.toUtf8(), true), true);
    // The pointer is valid only while loaded lives, that is, until this slot returns; this is why
    // the callback may not keep it.
    const XmlDocument* result = loaded ? &*loaded : nullptr;
    impl->deliver({QVariant::fromValue(result), caption}, "DoneWebService");
}

FetchwellLink& FetchwellLink::instance()
{
    // A QPointer: if the link is destroyed along with the application object, the next call makes
    // a new one.
    static QPointer<FetchwellLink> link;
    if (!link) {
        link = new FetchwellLink;
        link->setParent(QCoreApplication::instance());
    }
    return *link;
}

// The watcher reports both the worker taking the name and the worker leaving it; ownerChanged
// handles both.
FetchwellLink::FetchwellLink() : m_watcher(Fetchwell::kBusName, bus(), QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(
        &m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString& oldOwner, const QString& newOwner) { ownerChanged(oldOwner, newOwner); });
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        // A timeout counts only while Starting; ready stops the timer once the name has an owner.
        if (m_state == State::Starting) {
            m_state = State::Unknown;
            failWaiting();
        }
    });
}

void FetchwellLink::acquire(const std::shared_ptr<FetchwellThread::Impl>& impl)
{
    // Registered in m_live first, so lost and finishIfDone can find it. On a disconnected bus the
    // handle is marked dead at once and stays in m_live until it is released.
    m_live.insert(impl.get(), impl);
    if (!bus().isConnected()) {
        impl->lost();
        return;
    }
    m_waiting.push_back(impl);
    // When Ready, ready serves the new waiter with the known owner. While LookingUp or Starting,
    // the waiter is served when that step ends.
    if (m_state == State::Ready) {
        ready(m_owner);
    } else if (m_state == State::Unknown) {
        lookUpOwner();
    }
}

void FetchwellLink::lookUpOwner()
{
    // An error reply or an empty owner means no worker is running, so the reply handler starts
    // one.
    m_state = State::LookingUp;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
        << Fetchwell::kBusName;
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // If ownerChanged has already moved the state on, this reply is stale and is ignored.
        if (m_state != State::LookingUp) {
            return;
        }
        const QDBusPendingReply<QString> reply = *watcher;
        if (reply.isValid() && !reply.value().isEmpty()) {
            ready(reply.value());
        } else {
            startWorker();
        }
    });
}

void FetchwellLink::startWorker()
{
    QString program;
    if (const auto entry = ClassRegistry().findByProgId(Fetchwell::kProgId); entry && !entry->programPath.isEmpty()) {
        program = entry->programPath;
    } else {
        // Not registered: the worker that ships beside this program.
        program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + Fetchwell::kProgramName;
    }
    // Starting fails at once when the file is not executable or cannot be launched, and every
    // waiting handle is then lost.
    if (!QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {})) {
        m_state = State::Unknown;
        failWaiting();
        return;
    }
    // Success is seen only in ownerChanged, when the worker takes its bus name, not when the
    // process starts.
    m_state = State::Starting;
    m_startTimer.start(startTimeoutMs());
}

void FetchwellLink::ready(const QString& owner)
{
    m_state = State::Ready;
    m_owner = owner;
    m_startTimer.stop();
    // The list is emptied before the loop, so a callback that re-enters acquire pushes onto a
    // fresh list and does not disturb this iteration.
    const auto waiting = std::exchange(m_waiting, {});
    // A plain message: a proxy object per request costs more than the call.
    const QDBusMessage create = QDBusMessage::createMethodCall(owner, Fetchwell::kFactoryPath, kFactoryInterface,
                                                               QStringLiteral("CreateThread"));
    for (const auto& weak : waiting) {
        const auto impl = weak.lock();
        // A handle released before its object was made gets no object; lost marks it dead, so
        // finishIfDone drops it.
        if (!impl || impl->released) {
            if (impl) {
                impl->lost();
            }
            continue;
        }
        // Set before CreateThread is answered, so ownerChanged can match this handle if the worker
        // leaves meanwhile.
        impl->owner = owner;
        auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(create), this);
        // Captures a weak reference, so a reply that arrives after the handle is gone is ignored.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [weak, owner, watcher] {
            watcher->deleteLater();
            const auto impl = weak.lock();
            if (!impl) {
                return;
            }
            const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            if (reply.isValid()) {
                impl->created(owner, reply.value().path());
            } else {
                impl->lost();
            }
        });
    }
}

void FetchwellLink::failWaiting()
{
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& weak : waiting) {
        if (const auto impl = weak.lock()) {
            impl->lost();
        }
    }
}

void FetchwellLink::ownerChanged(const QString& oldOwner, const QString& newOwner)
{
    // The worker that held the name has left: each live handle it served is lost, and its
    // outstanding request gets the failure callback.
    if (!oldOwner.isEmpty()) {
        const auto live = m_live.values();
        for (const auto& impl : live) {
            if (impl->owner == oldOwner) {
                impl->lost();
            }
        }
        if (m_owner == oldOwner) {
            m_owner.clear();
            if (m_state == State::Ready) {
                m_state = State::Unknown;
            }
        }
    }
    // A new owner serves the handles waiting in LookingUp or Starting; a GetNameOwner reply that
    // arrives later fails the state check.
    if (!newOwner.isEmpty() && m_state != State::Ready) {
        ready(newOwner);
    }
}

FetchwellThread::Impl::~Impl()
{
    // The route's path is unregistered before the object is deleted; the progress relay
    // unregisters its own path in its destructor.
    if (route) {
        bus().unregisterObject(routePath);
        route->deleteLater();
    }
    if (progress) {
        progress->deleteLater();
    }
}

QDBusMessage FetchwellThread::Impl::call(const QString& member, const QVariantList& args) const
{
    // owner and objectPath must already be set; the only callers run after created, either
    // directly or from the queued closures it runs.
    QDBusMessage message = QDBusMessage::createMethodCall(owner, objectPath, kThreadInterface, member);
    message.setArguments(args);
    return message;
}

void FetchwellThread::Impl::send(const QString& member, const QVariantList& args, Request request)
{
    if (released) {
        return;
    }
    // Recorded before the dead check, so deliverFailure knows which callback to give; a new
    // request replaces the kind of an earlier one.
    if (request != Request::None) {
        outstanding = request;
    }
    if (dead) {
        if (request != Request::None) {
            // From the event loop, as a callback would come.
            QTimer::singleShot(0, &FetchwellLink::instance(), [weak = weak_from_this()] {
                if (const auto impl = weak.lock(); impl && !impl->released) {
                    impl->deliverFailure();
                }
            });
        }
        return;
    }
    // Captures the raw this: the closure runs from send or from created, both while the Impl is
    // alive, and lost clears any that are queued.
    auto run = [this, member, args, request] {
        auto* watcher =
            new QDBusPendingCallWatcher(bus().asyncCall(call(member, args), kNoTimeout), &FetchwellLink::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [weak = weak_from_this(), watcher, request] {
                             watcher->deleteLater();
                             const auto impl = weak.lock();
                             // A request the worker refused never calls back.
                             if (impl && !impl->released && watcher->isError() && request != Request::None &&
                                 impl->outstanding == request) {
                                 impl->deliverFailure();
                             }
                         });
    };
    if (!objectPath.isEmpty()) {
        run();
    } else {
        queued.push_back(std::move(run));
    }
}

void FetchwellThread::Impl::set(const QString& member, const QVariant& value)
{
    if (released || dead) {
        return;
    }
    // bus().send asks for no reply.
    auto run = [this, member, value] { bus().send(call(member, {value})); };
    if (!objectPath.isEmpty()) {
        run();
    } else {
        queued.push_back(std::move(run));
    }
}

void FetchwellThread::Impl::created(const QString& workerOwner, const QString& path)
{
    owner = workerOwner;
    objectPath = path;
    // Released before the object arrived: the queued requests are dropped, and since objectPath is
    // now set, release sends Release.
    if (released) {
        queued.clear();
        release();
        return;
    }
    const auto pending = std::exchange(queued, {});
    for (const auto& run : pending) {
        run();
    }
}

void FetchwellThread::Impl::lost()
{
    // Runs at most once per handle, whether the link, a failed reply or the watcher reports the
    // loss.
    if (dead) {
        return;
    }
    dead = true;
    queued.clear();
    // Only a handle that is not yet released and owes a callback gets the failure values.
    if (!released && outstanding != Request::None) {
        deliverFailure();
    }
    finishIfDone();
}

void FetchwellThread::Impl::deliverFailure()
{
    // For example, Attributes gives size 0, a null date and the caption; None delivers nothing.
    switch (outstanding) {
    case Request::URL:
        deliver({QString(), caption}, "DoneURL");
        break;
    case Request::Download:
        deliver({false, caption}, "DoneDownload");
        break;
    case Request::Attributes:
        deliver({qint32(0), QDateTime(), caption}, "DoneFileAttributes");
        break;
    case Request::WebService:
        deliver({QVariant::fromValue(static_cast<const XmlDocument*>(nullptr)), caption}, "DoneWebService");
        break;
    case Request::None:
        break;
    }
}

void FetchwellThread::Impl::deliver(QVariantList args, const char* member)
{
    // The window may release the handle from inside its callback.
    const auto keep = shared_from_this();
    // Cleared before the form is called, so a request made from inside the callback sets a new
    // kind that stays outstanding.
    outstanding = Request::None;
    if (form) {
        // Called by member name through CallByName; a form destroyed by now receives nothing.
        CallByName::call(form, member, args);
    }
    finishIfDone();
}

void FetchwellThread::Impl::release()
{
    released = true;
    // Without an object yet, the release is sent when it arrives.
    if (dead || objectPath.isEmpty() || releaseSent) {
        finishIfDone();
        return;
    }
    releaseSent = true;
    // The reply comes after any callback of a request that was already running.
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call(QStringLiteral("Release"), {}), kNoTimeout),
                                                &FetchwellLink::instance());
    // Any reply, error or not, ends the worker side of the handle; finishIfDone then drops the
    // link's reference.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [weak = weak_from_this(), watcher] {
        watcher->deleteLater();
        if (const auto impl = weak.lock()) {
            impl->dead = true;
            impl->finishIfDone();
        }
    });
}

void FetchwellThread::Impl::finishIfDone()
{
    // Removing the handle from m_live drops the link's shared_ptr; the Impl is destroyed when its
    // last owner lets go.
    if (released && dead) {
        FetchwellLink::instance().finish(this);
    }
}

std::unique_ptr<FetchwellThread> FetchwellThread::create()
{
    // The handle and the link share the Impl, and create never returns null; a worker that cannot
    // be reached shows up as a failure callback.
    auto impl = std::make_shared<Impl>();
    std::unique_ptr<FetchwellThread> handle(new FetchwellThread(impl));
    FetchwellLink::instance().acquire(impl);
    return handle;
}

FetchwellThread::FetchwellThread(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

FetchwellThread::~FetchwellThread()
{
    Release();
}

void FetchwellThread::setCaption(const QString& Caption)
{
    // The caption is also kept here, because failure callbacks made without a worker use it.
    m_impl->caption = Caption;
    m_impl->set(QStringLiteral("Caption"), Caption);
}

void FetchwellThread::setForm(QObject* Form)
{
    Impl& impl = *m_impl;
    if (impl.released) {
        return;
    }
    impl.form = Form;
    // Each handle gets one route, made and registered on its first setForm.
    if (!impl.route) {
        impl.routePath = kClientRoot + QString::number(FetchwellLink::instance().nextId());
        impl.route = new FetchwellRoute(m_impl);
        new FetchwellClientAdaptor(impl.route);
        bus().registerObject(impl.routePath, impl.route, QDBusConnection::ExportAdaptors);
    }
    // "/" is sent when there is no form; the route stays registered for a later one.
    const QDBusObjectPath path(Form ? impl.routePath : QStringLiteral("/"));
    impl.set(QStringLiteral("Form"), QVariant::fromValue(path));
}

void FetchwellThread::OpenURL(const QString& url)
{
    m_impl->send(QStringLiteral("OpenURL"), {url}, Request::URL);
}

void FetchwellThread::InternetFileAttributes(const QString& url)
{
    m_impl->send(QStringLiteral("InternetFileAttributes"), {url}, Request::Attributes);
}

void FetchwellThread::Download(const QString& url, const QString& target, QObject* progress, bool unzip)
{
    Impl& impl = *m_impl;
    if (impl.released) {
        return;
    }
    // "/" is sent when there is no progress object.
    QDBusObjectPath progressPath(QStringLiteral("/"));
    if (progress) {
        // A new progress object replaces the earlier relay; deleting the relay unregisters its
        // path.
        if (impl.progress) {
            impl.progress->deleteLater();
        }
        const QString path = kClientRoot + QString::number(FetchwellLink::instance().nextId());
        impl.progress = new FetchwellProgressRelay(progress, path);
        progressPath = QDBusObjectPath(path);
    }
    impl.send(QStringLiteral("Download"), {url, target, QVariant::fromValue(progressPath), unzip}, Request::Download);
}

void FetchwellThread::WebServiceConnect(const QString& url, const QString& namespace_, const QString& method,
                                        const QString& arguments)
{
    m_impl->send(QStringLiteral("WebServiceConnect"), {url, namespace_, method, arguments}, Request::WebService);
}

void FetchwellThread::FileAttributes(const QString& url)
{
    m_impl->send(QStringLiteral("FileAttributes"), {url}, Request::Attributes);
}

void FetchwellThread::Release()
{
    // Only the first release counts; every later call does nothing.
    if (!m_impl->released) {
        m_impl->release();
    }
}

#include "FetchwellClient.moc"
