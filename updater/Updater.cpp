#include "Updater.h"

#include "Cini.h"
#include "Download.h"
#include "FileBelow.h"
#include "FolderWriter.h"
#include "MsgBox.h"
#include "ProgressBar.h"
#include "RegistryHandler.h"
#include "ResourcePackage.h"
#include "Routines.h"
#include "ServerParameters.h"
#include "ServerRegistration.h"
#include "StartupSettings.h"
#include "frmProgress.h"
#include "mMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <sys/stat.h>

namespace mVersion {
namespace {

InternetSettings readInternetSettings()
{
    const InternetSettings settings = RegistryInternetSettings(RegistryHandler());
    gProxyEnable = settings.proxyEnable;
    gUserAgent = settings.userAgent;
    if (gProxyEnable) {
        gProxyServer = settings.proxyServer;
    }
    return settings;
}

// An installed file to unregister: a file that is not empty, never reached through a link in its
// place or at a folder on the way (what a link points to is not ours, and must not be loaded).
bool isInstalledFile(const QString& folder, const QString& path)
{
    const FileBelow below(QFile::encodeName(folder).constData(), QFile::encodeName(path).constData());
    struct stat st
    {};
    return below.isOpen() && ::fstat(below.fileFd(), &st) == 0 && st.st_size >= 1;
}

// The ticker program: "desktop", or else a file of that name in another case (Windows names
// ignore case, and a package may spell it so).
QString tickerProgram(const QString& folder)
{
    const QString exact = folder + QStringLiteral("/desktop");
    if (QFileInfo::exists(exact)) {
        return exact;
    }
    const QStringList names = QDir(folder).entryList({QStringLiteral("desktop")}, QDir::Files | QDir::System);
    return names.isEmpty() ? exact : folder + QLatin1Char('/') + names.first();
}

} // namespace

bool UnpackAndRegister(const QString& PackageFile, const QString& Folder, Registrar& registrar)
{
    // The files unregistered and not yet registered again. The files are all put in place before
    // the first is registered, so a failure at any step leaves the old set, which is registered again.
    QStringList unregistered;
    UnpackSteps steps;
    steps.beforeWrite = [&Folder, &registrar, &unregistered](const QString& path) {
        if (isInstalledFile(Folder, path)) {
            registrar.UnregisterServer(path);
            unregistered.append(path);
        }
    };
    steps.afterWrite = [&registrar, &unregistered](const QString& path) {
        unregistered.removeOne(path);
        registrar.RegisterServer(path);
    };
    steps.runnablePrograms = true;
    const bool unpacked = UnpackArchive(PackageFile, Folder, steps);
    if (!unpacked) {
        for (const QString& path : unregistered) {
            if (isInstalledFile(Folder, path)) {
                registrar.RegisterServer(path);
            }
        }
    }
    return unpacked;
}

Outcome Main(const Environment& environment)
{
    gAppPath = environment.appPath;
    // An update that was stopped leaves its temporary files; the package itself is fetched again.
    FolderWriter::removeTemporaries(gAppPath);
    const InternetSettings settings = readInternetSettings();
    Cini ini;
    ini.setFileName(gAppPath + QStringLiteral("/desktop.ini"));
    if (!StartupSettings::FindServer(ini, settings)) {
        MsgBox::show(QStringLiteral("Server cannot be contacted"), QStringLiteral("Oddmark"), MsgBox::Icon::Critical);
        return Outcome::NoServer;
    }
    gServerDomain = StartupSettings::ServerDomainOf(gServerURL);
    for (QString* value : {&DK_RESOURCES, &DK_PATH, &DK_WS}) {
        value->replace(QStringLiteral("%domain%"), gServerDomain, Qt::CaseInsensitive);
    }

    QPointer<frmProgress> progress = new frmProgress;
    progress->setAction(QStringLiteral("Checking for new version..."));
    Registrar* registrar = environment.registrar;
    DownloadFile(DK_RESOURCES + QStringLiteral("/desktop.zip"), gAppPath + QStringLiteral("/desktop.zip"), progress->pb,
                 true, settings, [registrar](const QString& package, const QString& folder) {
                     return registrar && UnpackAndRegister(package, folder, *registrar);
                 });
    if (progress) {
        progress->close();
        delete progress;
    }

    if (!environment.launch || !environment.launch(tickerProgram(gAppPath))) {
        return Outcome::NotStarted;
    }
    return Outcome::Started;
}

} // namespace mVersion
