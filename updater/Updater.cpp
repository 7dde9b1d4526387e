#include "Updater.h"

#include "Cini.h"
#include "Download.h"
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

#include <QPointer>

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

} // namespace

bool UnpackAndRegister(const QString& PackageFile, const QString& Folder, Registrar& registrar)
{
    // The files unregistered and not yet replaced (all are written before the first is replaced):
    // when unpacking fails, the old files stay in use and are registered again.
    QStringList unregistered;
    UnpackSteps steps;
    steps.beforeWrite = [&registrar, &unregistered](const QString& path) {
        if (FileExists(path)) {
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
            if (FileExists(path)) {
                registrar.RegisterServer(path);
            }
        }
    }
    return unpacked;
}

bool Main(const Environment& environment)
{
    gAppPath = environment.appPath;
    const InternetSettings settings = readInternetSettings();
    Cini ini;
    ini.setFileName(gAppPath + QStringLiteral("/desktop.ini"));
    if (!StartupSettings::FindServer(ini, settings)) {
        MsgBox::show(QStringLiteral("Server cannot be contacted"), QStringLiteral("Oddmark"), MsgBox::Icon::Critical);
        return false;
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

    if (environment.launch) {
        environment.launch(gAppPath + QStringLiteral("/desktop"));
    }
    return true;
}

} // namespace mVersion
