// The server-parameter page: any text, read into the four parameters.
#include "FuzzInput.h"
#include "ServerParameters.h"
#include "mMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each parameter starts at a sentinel, so the check below can tell a parameter the page never
    // set from one it did.
    DK_WS = DK_PATH = DK_RESOURCES = DK_WB = QStringLiteral("unchanged");
    const QByteArray page(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadServerParameters(QString::fromUtf8(page));
    // A set parameter fails the check if it is longer than three times the page's byte count.
    for (const QString* value : {&DK_WS, &DK_PATH, &DK_RESOURCES, &DK_WB})
        fuzzCheck(value->size() <= page.size() * 3 || *value == QLatin1String("unchanged"),
                  "a parameter comes from the page");
    return 0;
}
