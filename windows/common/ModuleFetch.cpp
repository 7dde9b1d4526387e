#include "ModuleFetch.h"

#include "ModuleObjects.h"
#include "mMain.h"

#include <QPointer>

namespace ModuleFetch {
namespace {
// The module id of a cache entry whose request was dropped; no window looks for it.
constexpr int32_t kUnfetched = -1;
} // namespace

void Load(QObject* Form, int16_t Module, qsizetype& ModuleIndex, BusyFlag& ModuleBusy,
          const WorkerFactory& createWorker)
{
    ModuleIndex = FindModuleEntry(Module);
    if (ModuleIndex >= 0) {
        // A module's objects are fetched once per run.
        return;
    }
    ModuleIndex = AddModuleEntry(Module);
    const qsizetype entry = ModuleIndex;
    ModuleBusy = true;
    // The window may be deleted while it waits (a second click on the ticker's board tab deletes
    // the first board window): its flag goes with it, and no answer reaches it any more.
    const QPointer<QObject> form(Form);
    const QMetaObject::Connection gone = QObject::connect(Form, &QObject::destroyed, [] { WaitLoop::wake(); });
    std::unique_ptr<WebServiceWorker> worker = createWorker ? createWorker() : createFetchwellWorker();
    worker->setForm(Form);
    worker->setCaption(QStringLiteral("Module"));
    worker->WebServiceConnect(DK_PATH + QStringLiteral("/Common.asmx"), DK_WS + QStringLiteral("/Common"),
                              QStringLiteral("getObjectsByModule"),
                              QStringLiteral("pModule~") + QString::number(Module));
    // No time-out: a worker that dies still calls back with no document.
    WaitLoop::waitUntil([&form, &ModuleBusy] { return !form || !ModuleBusy; });
    QObject::disconnect(gone);
    if (!form && entry < gModules.size() && gModules[entry].Objects.isEmpty()) {
        // Nobody fills this entry now: the next window of the module asks again.
        gModules[entry].ModuleID = kUnfetched;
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
    QList<ModuleObject> objects = ParseObjectsByModule(Document);
    if (ModuleIndex >= 0 && ModuleIndex < gModules.size()) {
        gModules[ModuleIndex].Objects = std::move(objects);
    }
    if (form) {
        ModuleBusy = false;
    }
}

} // namespace ModuleFetch
