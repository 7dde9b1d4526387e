#include "ModuleFetch.h"

#include "ModuleObjects.h"
#include "mMain.h"

namespace ModuleFetch {

void Load(QObject* Form, int16_t Module, qsizetype& ModuleIndex, BusyFlag& ModuleBusy,
          const WorkerFactory& createWorker)
{
    ModuleIndex = FindModuleEntry(Module);
    if (ModuleIndex >= 0) {
        // A module's objects are fetched once per run.
        return;
    }
    ModuleIndex = AddModuleEntry(Module);
    ModuleBusy = true;
    std::unique_ptr<WebServiceWorker> worker = createWorker ? createWorker() : createFetchwellWorker();
    worker->setForm(Form);
    worker->setCaption(QStringLiteral("Module"));
    worker->WebServiceConnect(DK_PATH + QStringLiteral("/Common.asmx"), DK_WS + QStringLiteral("/Common"),
                              QStringLiteral("getObjectsByModule"),
                              QStringLiteral("pModule~") + QString::number(Module));
    // No time-out: a worker that dies still calls back with no document.
    WaitLoop::waitUntil([&ModuleBusy] { return !ModuleBusy; });
}

void Done(const XmlDocument* Document, const QString& Caption, qsizetype ModuleIndex, BusyFlag& ModuleBusy)
{
    if (Caption != QLatin1String("Module")) {
        return;
    }
    QList<ModuleObject> objects = ParseObjectsByModule(Document);
    if (ModuleIndex >= 0 && ModuleIndex < gModules.size()) {
        gModules[ModuleIndex].Objects = std::move(objects);
    }
    ModuleBusy = false;
}

} // namespace ModuleFetch
