#pragma once

#include "HttpTransfer.h"
#include "WebService.h"
#include "XmlDocument.h"

#include <QList>
#include <QString>

#include <optional>

class ProgressLink;
class RegistryHandler;

// The worker thread's own copy of the program-wide Internet settings; each worker thread
// starts with an empty one.
InternetSettings& ThreadInternetSettings();

// Fills the calling thread's Internet settings from the user's registry unless its user agent
// is already set.
void ReadThreadInternetSettings(const RegistryHandler& registry);

// The SOAP arguments of an argument string: "name~value" items joined by "|", no escaping.
// No value when an item holds no "~" (as an empty item does).
std::optional<QList<NameValuePair>> ParseArguments(const QString& arguments);

// A SOAP call with the endpoint used as given. The document holds the answer's Body element,
// or, for a SOAP fault, a root "Error" holding the fault element; none for a broken argument
// string, no answer or an answer that is no SOAP message.
std::optional<XmlDocument> InvokeWebService(const QString& url, const QString& namespace_, const QString& method,
                                            const QString& arguments, const InternetSettings& settings);

namespace mThread {

// The download contract, without pumping: True only when the target was current and nothing
// was transferred. A progress display, when given and when the HEAD answer carries a size and
// a date, gets Min 0, Max the size and Value 0, then Value + the bytes of each read; when it
// fails, the download ends at once with nothing written.
bool DownloadFile(const QString& url, const QString& target, ProgressLink* progress, bool unzip,
                  const InternetSettings& settings);

} // namespace mThread
