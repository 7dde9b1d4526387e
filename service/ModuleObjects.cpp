/*
 * Reads the rows of a getObjectsByModule reply into ModuleObject records and keeps the module
 * cache. parse walks the element rows of the result container, clears one reused record per row
 * and lets readField match each child element by name against kFields, storing through member
 * pointers; ParseObjectsByModule wraps it so nothing thrown escapes. Window messages are pumped
 * between nodes, so other handlers may run in the middle of a parse.
 */
#include "ModuleObjects.h"

#include "Conversions.h"
#include "Pump.h"
#include "ResultContainer.h"
#include "XmlDocument.h"
#include "mMain.h"

namespace {

// The row elements: a whole number, a text as served, or a text trimmed of spaces.
struct Field
{
    const char* name;
    // Each row of kFields sets exactly one of whole and text; a null whole means the element is
    // read as text.
    int32_t ModuleObject::*whole = nullptr;
    QString ModuleObject::*text = nullptr;
    bool trimmed = false;
};

const Field kFields[] = {
    {"Object", &ModuleObject::Object},
    {"Component", &ModuleObject::Component},
    {"Action", &ModuleObject::Action},
    {"Module", &ModuleObject::Module},
    {"Caption", nullptr, &ModuleObject::Caption},
    {"Image", nullptr, &ModuleObject::Image},
    {"Coordenates", nullptr, &ModuleObject::Coordenates},
    {"X", &ModuleObject::X},
    {"Y", &ModuleObject::Y},
    {"Width", &ModuleObject::Width},
    {"Height", &ModuleObject::Height},
    {"Tip", nullptr, &ModuleObject::Tip, true},
    {"Target", &ModuleObject::Target},
    {"Parent", &ModuleObject::Parent},
    {"URL", nullptr, &ModuleObject::URL},
};

// Stores one row element into Record; false when its value does not convert.
bool readField(ModuleObject& Record, const XmlNode& node)
{
    const QString name = node.nodeName();
    for (const Field& f : kFields) {
        if (name.compare(QLatin1StringView(f.name), Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (f.whole != nullptr) {
            const auto value = Conversions::toWholeNumber(node.text());
            if (!value) {
                return false;
            }
            Record.*f.whole = *value;
        } else {
            Record.*f.text = f.trimmed ? Conversions::trimSpaces(node.text()) : node.text();
        }
        return true;
    }
    // An element whose name is in no row of kFields is ignored and the row goes on.
    return true;
}

QList<ModuleObject> parse(const XmlDocument* Document)
{
    const XmlNode container = FindResultContainer(Document, QLatin1StringView("GetObjectsByModuleResult"));
    QList<ModuleObject> result;
    ModuleObject record;
    for (XmlNode row = container.firstChild(); !row.isNull(); row = row.nextSibling()) {
        Pump::pumpMessages();
        if (!IsElementNode(row)) {
            continue;
        }
        // The record is reused across rows, so without clearing, a field missing from this row
        // would keep the previous row's value.
        ClearObjectRecord(record);
        for (XmlNode field = row.firstChild(); !field.isNull(); field = field.nextSibling()) {
            Pump::pumpMessages();
            if (!readField(record, field)) {
                // One value that does not convert discards the whole list, not only its row.
                return {};
            }
        }
        // Checked before the append, so exactly kMaxModuleObjects rows are accepted and one more
        // empties the result.
        if (result.size() >= kMaxModuleObjects) {
            return {};
        }
        result.append(record);
    }
    return result;
}

} // namespace

void ClearObjectRecord(ModuleObject& Record)
{
    // Saved and put back because the default-constructed record would set ControlIndex to 0.
    const int32_t controlIndex = Record.ControlIndex;
    Record = ModuleObject();
    Record.ControlIndex = controlIndex;
}

QList<ModuleObject> ParseObjectsByModule(const XmlDocument* Document)
{
    try {
        return parse(Document);
    } catch (...) {
        // A failure inside a pumped handler must not reach the worker's callback either.
        return {};
    }
}

qsizetype AddModuleEntry(int32_t ModuleID)
{
    gModules.append(ModuleEntry{ModuleID, {}});
    return gModules.size() - 1;
}

qsizetype FindModuleEntry(int32_t ModuleID)
{
    // Searches from the end, so of several entries for one ModuleID the one appended last is
    // found.
    for (qsizetype i = gModules.size() - 1; i >= 0; --i) {
        if (gModules[i].ModuleID == ModuleID) {
            return i;
        }
    }
    return -1;
}
