#include "Download.h"

#include "FolderWriter.h"
#include "ProgressTarget.h"
#include "Pump.h"
#include "ResourcePackage.h"
#include "Routines.h"
#include "TransferLimits.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Replaces the file in one step, so a failure never leaves half a file behind; a link in its
// place is replaced, not written through.
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    FolderWriter folder(info.absolutePath());
    return !info.fileName().isEmpty() && folder.write({info.fileName()}, bytes);
}

// Linux keeps no settable creation time; access and modification times take the server's time.
// A link in the file's place keeps its own times: what it points to is not ours to change.
void setFileTimes(const QString& path, const QDateTime& time)
{
    const timespec times[2] = {{time_t(time.toSecsSinceEpoch()), 0}, {time_t(time.toSecsSinceEpoch()), 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

bool DownloadFile(const QString& Url, const QString& Target, ProgressTarget* Progress, bool Unzip,
                  const InternetSettings& Settings, const PackageUnpacker& Unpack)
{
    DownloadSteps::Hooks hooks;
    hooks.pump = [] { Pump::pumpMessages(); };
    hooks.unpack = Unpack;
    float progressMax = 0;
    if (Progress) {
        hooks.progressStart = [&](qint64 size) {
            progressMax = float(size);
            Progress->setMember(QStringLiteral("Min"), 0.0f);
            Progress->setMember(QStringLiteral("Max"), progressMax);
            Progress->setMember(QStringLiteral("Value"), 0.0f);
            return true;
        };
        hooks.progressAdvance = [&](qint64 received, qint64) {
            const float value = float(received);
            if (value > progressMax) {
                // More than announced: the bar grows instead of refusing a value above its maximum.
                progressMax = value;
                Progress->setMember(QStringLiteral("Max"), progressMax);
            }
            Progress->setMember(QStringLiteral("Value"), value);
            return true;
        };
    }
    return DownloadSteps::Fetch(Url, Target, Unzip, Settings, hooks);
}

namespace DownloadSteps {

bool Fetch(const QString& Url, const QString& Target, bool Unzip, const InternetSettings& Settings, const Hooks& Hooks)
{
    const auto pump = [&Hooks] {
        if (Hooks.pump) {
            Hooks.pump();
        }
    };
    qint64 size = 0;
    QDateTime serverTime;
    pump();
    HeadFileAttributes(Url, size, serverTime, Settings);
    pump();

    if (TargetIsCurrent(Target, serverTime, Unzip)) {
        return true;
    }

    const bool progress = size >= 1 && serverTime.isValid() && Hooks.progressStart;
    if (progress && !Hooks.progressStart(size)) {
        return false;
    }

    QByteArray data;
    bool progressFailed = false;
    const qint64 maxBytes = transferLimits().downloadBytes;
    HttpTransfer transfer(Settings);
    transfer.setBodyHandler([&](QByteArrayView piece) {
        if (data.size() + piece.size() > maxBytes) {
            return false;
        }
        data.append(piece);
        if (progress && Hooks.progressAdvance && !piece.isEmpty() &&
            !Hooks.progressAdvance(data.size(), piece.size())) {
            progressFailed = true;
            return false;
        }
        pump();
        return true;
    });
    pump();
    const HttpReply reply = transfer.get(Url);
    pump();

    // A cut transfer would otherwise be kept as current by the skip rule.
    if (progressFailed || !reply.ok() || data.isEmpty() || data.size() < size) {
        return false;
    }

    StoreDownload(Target, data, Unzip, serverTime, Hooks.unpack);
    pump();
    return false;
}

bool TargetIsCurrent(const QString& Target, const QDateTime& ServerTime, bool Unzip)
{
    if (!ServerTime.isValid() || !FileExists(Target)) {
        return false;
    }
    // A link is never current: its target's time says nothing about what we fetched.
    struct stat st
    {};
    if (::lstat(QFile::encodeName(Target).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    // A package is current only once its stamp replaced it: a package still in its place was not
    // wholly unpacked (the run was stopped), and is fetched and unpacked again.
    if (Unzip && st.st_size != 1) {
        return false;
    }
    return LocalMinute(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec)) == ServerTime;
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
