#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class XmlDocument;

// One served object of a window's layout.
struct ModuleObject
{
    int32_t Object = 0;
    int32_t Component = 0;
    int32_t Action = 0;
    int32_t Module = 0;
    QString Caption;
    QString Image;
    // A hot spot's polygon ("x,y;x,y;...") or a marquee line's or label's style list ("key=value;...").
    QString Coordenates;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Target = 0; // stored, not used
    int32_t Parent = 0;
    QString Tip;
    // Index of the control built for the object; never served, set by the window builder.
    int32_t ControlIndex = 0;
    // A page address, or for a browser-window hot spot the number of the module it opens.
    QString URL;
};

// One entry of the module cache gModules.
struct ModuleEntry
{
    int32_t ModuleID = 0;
    QList<ModuleObject> Objects; // in the service's order; empty until parsed
};

// Resets every served field of Record; ControlIndex is left as it is.
void ClearObjectRecord(ModuleObject& Record);

// The most objects a module's layout may hold. Every object may become a control with a window
// of its own, so a reply that stays under the size limit could still build thousands of them; a
// real skin holds a few dozen (the demo's largest 15).
inline constexpr qsizetype kMaxModuleObjects = 1000;

// The objects of a getObjectsByModule result; empty when there is no document, no result, a
// value does not convert or there are more than kMaxModuleObjects rows. Pumps window messages
// while it reads; never throws.
QList<ModuleObject> ParseObjectsByModule(const XmlDocument* Document);

// The module cache only grows, so an index into gModules stays valid for the whole run. Do not
// keep a reference into it across a pump: an append may move the entries. Store a parse as
// gModules[index].Objects = ParseObjectsByModule(doc), which parses before it indexes.

// Appends an entry for ModuleID and returns its index.
qsizetype AddModuleEntry(int32_t ModuleID);
// Index of the last entry for ModuleID, -1 when there is none.
qsizetype FindModuleEntry(int32_t ModuleID);
