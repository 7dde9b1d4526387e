#include "Download.h"

#include "FolderWriter.h"
#include "ProgressTarget.h"
#include "Pump.h"
#include "ResourcePackage.h"
#include "Routines.h"
#include "TransferLimits.h"

#include <QFile>
#include <QFileInfo>

namespace {

QDateTime localMinute(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), Qt::LocalTime);
}

// Replaces the file in one step, so a failure never leaves half a file behind; a link in its
// place is replaced, not written through.
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    FolderWriter folder(info.absolutePath());
    return !info.fileName().isEmpty() && folder.write({info.fileName()}, bytes);
}

// Linux keeps no settable creation time; access and modification times take the server's time.
void setFileTimes(const QString& path, const QDateTime& time)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        file.setFileTime(time, QFileDevice::FileAccessTime);
        file.setFileTime(time, QFileDevice::FileModificationTime);
    }
}

} // namespace

bool DownloadFile(const QString& Url, const QString& Target, ProgressTarget* Progress, bool Unzip,
                  const InternetSettings& Settings, const PackageUnpacker& Unpack)
{
    qint64 size = 0;
    QDateTime serverTime;
    GetInternetFileAttributes(Url, size, serverTime, Settings);

    if (DownloadSteps::TargetIsCurrent(Target, serverTime)) {
        return true;
    }

    ProgressTarget* progress = size >= 1 && serverTime.isValid() ? Progress : nullptr;
    float progressMax = float(size);
    if (progress) {
        progress->setMember(QStringLiteral("Min"), 0.0f);
        progress->setMember(QStringLiteral("Max"), progressMax);
        progress->setMember(QStringLiteral("Value"), 0.0f);
    }

    QByteArray data;
    const qint64 maxBytes = transferLimits().downloadBytes;
    HttpTransfer transfer(Settings);
    transfer.setBodyHandler([&](QByteArrayView piece) {
        if (data.size() + piece.size() > maxBytes) {
            return false;
        }
        data.append(piece);
        if (progress) {
            const float value = float(data.size());
            if (value > progressMax) {
                // More than announced: the bar grows instead of refusing a value above its maximum.
                progressMax = value;
                progress->setMember(QStringLiteral("Max"), progressMax);
            }
            progress->setMember(QStringLiteral("Value"), value);
        }
        Pump::pumpMessages();
        return true;
    });
    Pump::pumpMessages();
    const HttpReply reply = transfer.get(Url);
    Pump::pumpMessages();

    // A cut transfer would otherwise be kept as current by the skip rule.
    if (!reply.ok() || data.isEmpty() || data.size() < size) {
        return false;
    }

    DownloadSteps::StoreDownload(Target, data, Unzip, serverTime, Unpack);
    Pump::pumpMessages();
    return false;
}

namespace DownloadSteps {

bool TargetIsCurrent(const QString& Target, const QDateTime& ServerTime)
{
    return ServerTime.isValid() && FileExists(Target) && localMinute(QFileInfo(Target).lastModified()) == ServerTime;
}

bool StoreDownload(const QString& Target, const QByteArray& Data, bool Unzip, const QDateTime& ServerTime,
                   const PackageUnpacker& Unpack)
{
    const QString folder = QFileInfo(Target).absolutePath();
    if (!FolderExists(folder, true) || !writeWhole(Target, Data)) {
        return false;
    }
    if (Unzip) {
        if (!(Unpack ? Unpack(Target, folder) : UnpackArchive(Target, folder))) {
            // The next run must fetch it again, even when it was written in the very minute the
            // server gives: a time no server announces keeps the skip rule from taking it as current.
            setFileTimes(Target, QDateTime::fromSecsSinceEpoch(0));
            return false;
        }
        writeWhole(Target, QByteArray(1, '\0'));
    }
    if (ServerTime.isValid() && QFileInfo::exists(Target)) {
        setFileTimes(Target, ServerTime);
    }
    return true;
}

} // namespace DownloadSteps
