#pragma once

#include "WaitLoop.h"
#include "WebServiceWorker.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class XmlDocument;

// The board and browser windows' module load: the objects of a module come from the module cache,
// or from one getObjectsByModule request per run.
namespace ModuleFetch {

using WorkerFactory = std::function<std::unique_ptr<WebServiceWorker>()>;

// Sets ModuleIndex to the last cache entry of module Module. When there is none, appends one,
// sets ModuleBusy and asks a worker (createWorker, or "Fetchwell.Thread" when empty) to call
// Form's DoneWebService with the tag "Module", and waits until the callback clears ModuleBusy
// or Form is destroyed. An entry whose request another window has out is waited on until its
// answer is stored (or asked again when that window went without one). The caller must check
// that Form still exists.
void Load(QObject* Form, int16_t Module, qsizetype& ModuleIndex, BusyFlag& ModuleBusy,
          const WorkerFactory& createWorker);

// The callback's part: only the tag "Module" (case counts) stores the parse in entry ModuleIndex
// and clears Form's ModuleBusy, unless Form was destroyed while the answer was read.
void Done(QObject* Form, const XmlDocument* Document, const QString& Caption, qsizetype ModuleIndex,
          BusyFlag& ModuleBusy);

} // namespace ModuleFetch
