#include "ModuleFetch.h"

#include "ModuleObjects.h"
#include "mMain.h"

#include <QHash>
#include <QPointer>

namespace ModuleFetch {
namespace {
// The module id of a cache entry whose request was dropped; no window looks for it.
constexpr int32_t kUnfetched = -1;

// Cache entries whose one request is out, and whether its answer is being read. A window that
// finds such an entry waits for that answer rather than build from the empty entry.
enum class Request
{
    Out,
    Reading,
};
QHash<qsizetype, Request>& pending()
{
    static QHash<qsizetype, Request> entries;
    return entries;
}

bool isPending(qsizetype entry)
{
    return pending().contains(entry);
}

void settle(qsizetype entry)
{
    if (pending().remove(entry)) {
        WaitLoop::wake();
    }
}

} // namespace

void Load(QObject* Form, int16_t Module, qsizetype& ModuleIndex, BusyFlag& ModuleBusy,
          const WorkerFactory& createWorker)
{
    // The window may be deleted while it waits (a second click on the ticker's board tab deletes
    // the first board window): its flag goes with it, and no answer reaches it any more.
    const QPointer<QObject> form(Form);
    for (;;) {
        ModuleIndex = FindModuleEntry(Module);
        if (ModuleIndex < 0) {
            break;
        }
        const qsizetype entry = ModuleIndex;
        if (!isPending(entry)) {
            // A module's objects are fetched once per run.
            return;
        }
        // Another window's request for the module is out: its answer builds this window too.
        const QMetaObject::Connection gone = QObject::connect(Form, &QObject::destroyed, [] { WaitLoop::wake(); });
        const bool over = WaitLoop::waitUntil([&form, entry] { return !form || !isPending(entry); });
        QObject::disconnect(gone);
        if (!over || !form) {
            // Gone, or the program is ending.
            return;
        }
        // Answered, or dropped with its window: then this window asks itself.
    }
    ModuleIndex = AddModuleEntry(Module);
    const qsizetype entry = ModuleIndex;
    pending().insert(entry, Request::Out);
    ModuleBusy = true;
    const QMetaObject::Connection gone = QObject::connect(Form, &QObject::destroyed, [entry] {
        if (const auto it = pending().constFind(entry); it != pending().cend() && *it == Request::Out) {
            // Nobody fills this entry now: the next window of the module asks again.
            if (entry < gModules.size() && gModules[entry].Objects.isEmpty()) {
                gModules[entry].ModuleID = kUnfetched;
            }
            settle(entry);
        }
        WaitLoop::wake();
    });
    std::unique_ptr<WebServiceWorker> worker = createWorker ? createWorker() : createFetchwellWorker();
    worker->setForm(Form);
    worker->setCaption(QStringLiteral("Module"));
    worker->WebServiceConnect(DK_PATH + QStringLiteral("/Common.asmx"), DK_WS + QStringLiteral("/Common"),
                              QStringLiteral("getObjectsByModule"),
                              QStringLiteral("pModule~") + QString::number(Module));
    // No time-out: a worker that dies still calls back with no document.
    WaitLoop::waitUntil([&form, &ModuleBusy] { return !form || !ModuleBusy; });
    QObject::disconnect(gone);
    if (form) {
        settle(entry);
    }
}

void Done(QObject* Form, const XmlDocument* Document, const QString& Caption, qsizetype ModuleIndex,
          BusyFlag& ModuleBusy)
{
    if (Caption != QLatin1String("Module")) {
        return;
    }
    // The parse pumps messages: the window may be deleted meanwhile, its flag with it. The
    // objects are kept for the next window of the module all the same.
    const QPointer<QObject> form(Form);
    if (isPending(ModuleIndex)) {
        pending()[ModuleIndex] = Request::Reading;
    }
    QList<ModuleObject> objects = ParseObjectsByModule(Document);
    if (ModuleIndex >= 0 && ModuleIndex < gModules.size()) {
        gModules[ModuleIndex].Objects = std::move(objects);
    }
    settle(ModuleIndex);
    if (form) {
        ModuleBusy = false;
    }
}

} // namespace ModuleFetch
