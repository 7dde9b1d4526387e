#pragma once

// Fakes and fixtures shared by the tests of the ticker's polling cycles.

#include "BoardParsers.h"
#include "CallByName.h"
#include "ModuleObjects.h"
#include "ServerParameters.h"
#include "Shell.h"
#include "SoundPlayer.h"
#include "WebService.h"
#include "WebServiceWorker.h"
#include "frmDesktop.h"
#include "mMain.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <functional>

namespace CycleTestSupport {

struct SentRequest
{
    QObject* form = nullptr;
    QString caption, url, namespace_, method, arguments;
};

// The requests the fake workers were given and the workers let go; onSend may answer a request.
struct RequestLog
{
    virtual ~RequestLog() = default;
    virtual void onSend(const SentRequest&) {}

    QList<SentRequest> requests;
    int released = 0;
};

class FakeWorker : public WebServiceWorker
{
public:
    explicit FakeWorker(RequestLog& log) : m_log(log) {}
    ~FakeWorker() override { ++m_log.released; }

    void setForm(QObject* Form) override { m_request.form = Form; }
    void setCaption(const QString& Caption) override { m_request.caption = Caption; }
    void WebServiceConnect(const QString& url, const QString& namespace_, const QString& method,
                           const QString& arguments) override
    {
        m_request.url = url;
        m_request.namespace_ = namespace_;
        m_request.method = method;
        m_request.arguments = arguments;
        m_log.requests.append(m_request);
        m_log.onSend(m_request);
    }

private:
    RequestLog& m_log;
    SentRequest m_request;
};

// The worker's SOAP call made in the test's process; the window (any window with DoneWebService) is
// called back from the event loop.
class InProcessWorker : public WebServiceWorker
{
public:
    void setForm(QObject* Form) override { m_form = Form; }
    void setCaption(const QString& Caption) override { m_caption = Caption; }
    void WebServiceConnect(const QString& url, const QString& namespace_, const QString& method,
                           const QString& arguments) override
    {
        QList<NameValuePair> args;
        for (const QString& item : arguments.split(u'|', Qt::SkipEmptyParts)) {
            args.append({item.section(u'~', 0, 0), item.section(u'~', 1)});
        }
        QPointer<QObject> form = m_form;
        QString caption = m_caption;
        QTimer::singleShot(50, [=]() mutable {
            const std::optional<XmlDocument> document = CallWebService(url, namespace_, method, args);
            if (form) {
                QVariantList callback{
                    QVariant::fromValue(document ? &*document : static_cast<const XmlDocument*>(nullptr)), caption};
                CallByName::call(form, "DoneWebService", callback);
            }
        });
    }

private:
    QPointer<QObject> m_form;
    QString m_caption;
};

inline BoardGame boardGame(int num, int timeLeft = 0, QDate date = QDate(2025, 9, 14), QTime time = QTime(19, 30))
{
    BoardGame g;
    g.GameNum = num;
    g.GameDate = QDateTime(date, QTime(0, 0), Qt::UTC);
    g.GameTime = time;
    g.TimeLeft = timeLeft;
    g.Sport = "Football";
    g.League = "NFL";
    g.LeagueName = "NFL";
    g.ScheduleText = QString("Game %1").arg(num);
    return g;
}

inline ModuleObject moduleObject(int action, int component, int controlIndex = 0)
{
    ModuleObject o;
    o.Action = action;
    o.Component = component;
    o.ControlIndex = controlIndex;
    return o;
}

// The program folder and its images folder.
inline void useProgramFolder(const QString& path)
{
    gAppPath = path;
    gImagesPath = gAppPath + "/images";
    QDir().mkpath(gImagesPath);
}

// The server parameters of the sportsbook at baseUrl, its domain filled in.
inline void useSportsbook(const QString& baseUrl)
{
    gServerURL = baseUrl;
    LoadServerParameters(gServerURL + "/desktop.asp");
    gServerDomain = gServerURL.mid(gServerURL.indexOf("://") + 3);
    for (QString* value : {&DK_RESOURCES, &DK_PATH, &DK_WB, &DK_WS}) {
        value->replace("%domain%", gServerDomain, Qt::CaseInsensitive);
    }
}

// Runs the event loop until done() holds or the time is up; whether it holds.
inline bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Pages opened and the names of the sounds played, instead of a browser and a speaker.
inline void recordPagesAndSounds(QStringList& opened, QStringList& sounds)
{
    Shell::setUrlOpener([&opened](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    SoundPlayer::setPlayer([&sounds](const QString& path) { sounds << QFileInfo(path).fileName(); });
}

} // namespace CycleTestSupport
