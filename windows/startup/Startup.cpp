#include "Startup.h"

#include "Cini.h"
#include "Conversions.h"
#include "DisplayCheck.h"
#include "EndProgram.h"
#include "FolderCheck.h"
#include "MsgBox.h"
#include "Pictures.h"
#include "ProgressBar.h"
#include "RegistryHandler.h"
#include "Routines.h"
#include "StartupSettings.h"
#include "TrayIcon.h"
#include "WaitLoop.h"
#include "WebService.h"
#include "WebServiceWorker.h"
#include "frmDesktop.h"
#include "frmProgress.h"
#include "mMain.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Startup {

bool Main(const QString& ProgramFolder, frmDesktop::Services Services)
{
    using namespace StartupSettings;

    gAppPath = ProgramFolder;
    gImagesPath = gAppPath + QStringLiteral("/images");
    StartWorkerProgram();
    ReadInternetSettings(RegistryHandler());

    Cini ini;
    ini.setFileName(gAppPath + QStringLiteral("/desktop.ini"));
    if (!FindServer(ini)) {
        MsgBox::show(QStringLiteral("Server cannot be contacted"), QStringLiteral("Oddmark"), MsgBox::Icon::Critical);
        EndProgram::end(NoServerExitCode);
        return false;
    }
    gServerDomain = ServerDomainOf(gServerURL);
    ReplaceDomainMarkers(gServerDomain);
    ReadUserSettings(ini);
    gVolumeSerial = GetVolumeSerial();
    EnsureMachineID(ini, [] { return QRandomGenerator::global()->generateDouble(); });
    ReadSportsCriteria(ini);

    CallSignup();
    ini.setApplicationKey(QStringLiteral("Personal"));
    const auto personal = [&](const char* key) {
        return Conversions::trimSpaces(ini.GetValue(QString::fromLatin1(key), QString()));
    };
    CallUpdateCustomer(personal("FirstName"), personal("LastName"), personal("EMail"), gPromoCode);

    // Pictures are unpacked into the images folder; a fresh program folder may lack it.
    FolderExists(gImagesPath, true);
    const auto createWorker = Services.createWorker ? Services.createWorker : createFetchwellWorker;
    auto* desktop = new frmDesktop(std::move(Services));
    gDesktopForm = desktop;
    desktop->setModule(100);
    if (EndProgram::isEnding() || !gDesktopForm) {
        return false;
    }
    desktop->setWindowIcon(Pictures::programIcon());

    desktop->setNotifex(new TrayIcon(TrayIcon::Host::Auto, desktop));
    desktop->oNotifex->Enable(true);
    desktop->oNotifex->AddIcon(desktop, 0, QStringLiteral("Desktop"));
    EndProgram::setCleanup([] {
        if (gDesktopForm && gDesktopForm->oNotifex) {
            gDesktopForm->oNotifex->RemoveIcon();
        }
    });

    desktop->show();
    desktop->lblcoordenates->raise();
    // Only alerts and balloons need the pop-up library, and none can come before the updater
    // fetch's wait lets the window's timers fire; registered first, its load and synced writes
    // held the server lookup back.
    RegisterPopupLibrary(gAppPath);

    FetchUpdater(desktop, createWorker);
    return !EndProgram::isEnding();
}

void FetchUpdater(frmDesktop* Desktop, const std::function<std::unique_ptr<WebServiceWorker>()>& CreateWorker)
{
    const QPointer<frmDesktop> desktop(Desktop);
    QPointer<frmProgress> progress = new frmProgress;
    progress->setAction(QStringLiteral("Performing settings check..."));
    // The window goes as soon as the download has ended. The wait below returns only once every
    // handler running inside it has returned, such as a board window the user opened meanwhile that
    // still waits for its module, which may be long after.
    QObject::connect(Desktop, &frmDesktop::updaterFetched, progress.data(), [progress] {
        if (progress) {
            progress->close();
        }
    });
    {
        std::unique_ptr<WebServiceWorker> worker = CreateWorker ? CreateWorker() : createFetchwellWorker();
        worker->setForm(Desktop);
        worker->setCaption(QStringLiteral("Upkeeper"));
        Desktop->bTimerVersion = true;
        // The served name stays; here the updater is a program beside the ticker. The download
        // replaces the file through a temporary file and a rename, keeping its run permission.
        worker->Download(DK_RESOURCES + QStringLiteral("/upkeeper.exe"), gAppPath + QStringLiteral("/upkeeper"),
                         progress->pb, false);
        WaitLoop::waitUntil([&desktop] { return !desktop || !desktop->bTimerVersion; });
    }
    MakeRunnable(gAppPath + QStringLiteral("/upkeeper"));
    if (progress) {
        progress->close();
    }
}

void MakeRunnable(const QString& Program)
{
    // Opened without following a link: a link in the program's place points at a file not ours.
    const int fd = ::open(QFile::encodeName(Program).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat st
    {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const mode_t before = st.st_mode & 07777;
        const mode_t after = (before & ~mode_t(0111)) | (before & 0444) >> 2;
        if (after != before) {
            ::fchmod(fd, after);
        }
    }
    ::close(fd);
}

QByteArray PlatformPlugins(const QByteArray& Requested, const QByteArray& WaylandDisplay)
{
    if (!Requested.isEmpty() || WaylandDisplay.isEmpty()) {
        return {};
    }
    return QByteArrayLiteral("xcb;wayland");
}

bool PrepareFolder(const char* Program, const char* Started)
{
    bool tooLong = false;
    const QByteArray program = FolderCheck::ownProgram(&tooLong);
    const QString unusable = FolderCheck::unusable(program, tooLong, Started);
    if (unusable.isEmpty()) {
        return true;
    }
    std::fprintf(stderr, "%s: %s\n", Program, qPrintable(unusable));
    return false;
}

bool PrepareDisplay(const char* Program, int argc, char** argv)
{
    const QByteArray chosen = PlatformPlugins(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"));
    if (!chosen.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", chosen);
    }
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    QByteArray display;
    // Qt takes these from the command line before the environment, with one dash or two.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArrayView option = QByteArrayView(argv[i]).startsWith("--") ? QByteArrayView(argv[i] + 1) : argv[i];
        if (option == "-platform") {
            platforms = argv[++i];
        } else if (option == "-display") {
            display = argv[++i];
        }
    }
    const QString missing = DisplayCheck::unavailable(platforms, display);
    if (missing.isEmpty()) {
        return true;
    }
    std::fprintf(stderr, "%s: %s\n", Program, qPrintable(missing));
    return false;
}

} // namespace Startup
