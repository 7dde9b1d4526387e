#pragma once

// A request worker for the module loads of the board and browser windows: it logs each request and
// calls the window back from the event loop, as the real one does, with the rows it was given.

#include "CallByName.h"
#include "WebServiceWorker.h"
#include "XmlDocument.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace ModuleWorker {

// The answer of getObjectsByModule with these <Table> rows.
inline XmlDocument moduleResult(const QString& rows)
{
    XmlDocument doc;
    const QString text = "<soap:Body xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<r xmlns=\"http://ws/Common\"><getObjectsByModuleResult><NewDataSet>" +
                         rows + "</NewDataSet></getObjectsByModuleResult></r></soap:Body>";
    EXPECT_TRUE(doc.loadXML(text));
    return doc;
}

// One served object; more holds further elements (<Image>, <Coordenates>, <URL> ...).
inline QString row(int module, int component, int action, const QString& more = {})
{
    return QString("<Table><Module>%1</Module><Component>%2</Component><Action>%3</Action>%4</Table>")
        .arg(module)
        .arg(component)
        .arg(action)
        .arg(more);
}

// A hot spot's polygon: the square of size pixels whose top left corner is x, y.
inline QString square(int x, int y = 0, int size = 10)
{
    return QString("<Coordenates>%1,%2;%3,%2;%3,%4;%1,%4</Coordenates>").arg(x).arg(y).arg(x + size).arg(y + size);
}

struct Log
{
    QStringList requests;       // "caption url namespace method arguments"
    QString rows;               // the objects served; a null text: the worker dies, no document comes
    QMap<int, QString> modules; // the objects served by module number, where given (else rows)
    int delayMs = 0;            // the answer comes this much later, as a slow server's does
    int unanswered = 0;         // requests whose answer has not come yet
};

class Worker : public WebServiceWorker
{
public:
    explicit Worker(Log& log) : m_log(log) {}
    void setForm(QObject* Form) override { m_form = Form; }
    void setCaption(const QString& Caption) override { m_caption = Caption; }
    void WebServiceConnect(const QString& url, const QString& ns, const QString& method,
                           const QString& arguments) override
    {
        m_log.requests << QStringList{m_caption, url, ns, method, arguments}.join(" ");
        const int module = arguments.section(u'~', 1).toInt();
        const QString rows = m_log.modules.value(module, m_log.rows);
        ++m_log.unanswered;
        QTimer::singleShot(m_log.delayMs, [&log = m_log, form = m_form, caption = m_caption, rows] {
            --log.unanswered;
            if (!form) {
                return;
            }
            const std::unique_ptr<XmlDocument> doc =
                rows.isNull() ? nullptr : std::make_unique<XmlDocument>(moduleResult(rows));
            QVariantList args{QVariant::fromValue(static_cast<const XmlDocument*>(doc.get())), caption};
            CallByName::call(form, "DoneWebService", args);
        });
    }

private:
    Log& m_log;
    QPointer<QObject> m_form;
    QString m_caption;
};

inline auto factory(Log& log)
{
    return [&log] { return std::unique_ptr<WebServiceWorker>(std::make_unique<Worker>(log)); };
}

} // namespace ModuleWorker
