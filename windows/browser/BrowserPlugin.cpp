#include "BrowserPlugin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// Qt's own setter of the context every OpenGL context shares with (exported by Qt GUI, not in its
// public headers).
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace BrowserPlugin {
namespace {

struct State
{
    QString path;
    QLibrary* library = nullptr; // kept loaded for the rest of the run
    CreateFunction create = nullptr;
    bool tried = false;
};

State& state()
{
    static State s;
    return s;
}

// Shows nothing; each navigation still ends in a finished download, as a view's would.
class EmptyBrowser : public BrowserControl
{
public:
    explicit EmptyBrowser(QWidget* parent) : m_widget(new QWidget(parent)) { m_widget->setAutoFillBackground(true); }
    ~EmptyBrowser() override { delete m_widget; }

    QWidget* widget() override { return m_widget; }
    void Navigate(const QString&) override { finish(); }
    void Refresh() override { finish(); }
    bool Busy() const override { return false; }

private:
    void finish()
    {
        QTimer::singleShot(0, m_widget, [this] {
            if (DownloadComplete) {
                DownloadComplete();
            }
        });
    }

    QWidget* m_widget;
};

// The web engine draws through a context shared with every window. Qt makes one only when asked
// before the application exists, and then the ticker would carry OpenGL from its start: it is made
// here, just before the engine loads. Without one the engine cannot run.
bool shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext()) {
        return true;
    }
    auto* context = new QOpenGLContext;
    if (!context->create()) {
        delete context;
        return false;
    }
    qt_gl_set_global_share_context(context);
    return true;
}

CreateFunction entry()
{
    State& s = state();
    if (!s.tried) {
        s.tried = true;
        if (!QFileInfo::exists(libraryPath())) {
            std::fprintf(stderr, "desktop: no web view (%s is missing)\n", qPrintable(libraryPath()));
            return nullptr;
        }
        if (!shareOpenGLContexts()) {
            std::fprintf(stderr, "desktop: no web view (no OpenGL context)\n");
            return nullptr;
        }
        s.library = new QLibrary(libraryPath());
        s.create = reinterpret_cast<CreateFunction>(s.library->resolve(kCreateSymbol));
        if (!s.create) {
            std::fprintf(stderr, "desktop: no web view (%s)\n", qPrintable(s.library->errorString()));
        }
    }
    return s.create;
}

} // namespace

void setLibraryPath(const QString& path)
{
    state().path = path;
}

QString libraryPath()
{
    const QString& path = state().path;
    return path.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kFileName) : path;
}

std::unique_ptr<BrowserControl> create(QWidget* parent)
{
    if (const CreateFunction make = entry()) {
        if (BrowserControl* view = make(parent)) {
            return std::unique_ptr<BrowserControl>(view);
        }
    }
    return std::make_unique<EmptyBrowser>(parent);
}

bool loaded()
{
    return state().create != nullptr;
}

} // namespace BrowserPlugin
