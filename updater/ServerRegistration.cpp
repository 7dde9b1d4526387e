#include "ServerRegistration.h"

#include "ElfFile.h"
#include "FileBelow.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ServerRegistration {
namespace {

struct Entry
{
    const char* symbol;
    const char* verb;
    std::int32_t done;
    std::int32_t timedOut;
};

constexpr Entry kRegister{"DllRegisterServer", "register", Registered, RegisterTimedOut};
constexpr Entry kUnregister{"DllUnregisterServer", "unregister", Unregistered, UnregisterTimedOut};

// Starts the helper as the leader of its own process group; 0 when it does not start.
pid_t spawnHelper(const QByteArray& helper, const char* verb, const QByteArray& library, const QByteArray& folder)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    char* argv[] = {const_cast<char*>(helper.constData()), const_cast<char*>(verb),
                    const_cast<char*>(library.constData()), const_cast<char*>(folder.constData()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, helper.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : 0;
}

// Waits until the process has ended, without reaping it (its process group stays in use).
bool waitForExit(pid_t pid, int timeoutMs, siginfo_t& info)
{
    const QDeadlineTimer deadline(timeoutMs);
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        info = {};
        const int rc = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((rc == 0 && info.si_pid == pid) || (rc < 0 && errno != EINTR)) {
            break;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            break;
        }
        if (pidfd >= 0) {
            pollfd wake{pidfd, POLLIN, 0};
            poll(&wake, 1, int(std::min<qint64>(left, 1000)));
        } else {
            // Kernels without process descriptors: look again shortly.
            poll(nullptr, 0, int(std::min<qint64>(left, 10)));
        }
    }
    if (pidfd >= 0) {
        close(pidfd);
    }
    return info.si_pid == pid;
}

std::int32_t outcome(const siginfo_t& info, const Entry& entry)
{
    if (info.si_code == CLD_EXITED) {
        switch (info.si_status) {
        case HelperEntryReturned:
            return entry.done;
        case HelperDoesNotLoad:
            return DoesNotLoad;
        case HelperNoEntry:
            return NoEntry;
        default:
            return 256 + info.si_status;
        }
    }
    return 128 + info.si_status;
}

std::int32_t callEntry(const QString& Path, const Options& options, const Entry& entry)
{
    if (Path.isEmpty()) {
        return EmptyPath;
    }
    // Absolute paths, so that the helper's loader does not search its library path for a bare name.
    const QByteArray file = QFile::encodeName(QFileInfo(Path).absoluteFilePath());
    const QByteArray folder = QFile::encodeName(
        options.folder.isEmpty() ? QFileInfo(Path).absolutePath() : QFileInfo(options.folder).absoluteFilePath());
    // Nothing reached through a link is loaded: the code it points to lies outside the files the caller wrote.
    const FileBelow below(folder.constData(), file.constData());
    if (!below.isOpen()) {
        return DoesNotLoad;
    }
    const ElfFile elf = ElfFile::inspect(below.fileFd());
    if (elf.kind() == ElfFile::Kind::NotLoadable) {
        return DoesNotLoad;
    }
    if (elf.kind() == ElfFile::Kind::Executable || !elf.exportsFunction(entry.symbol)) {
        return NoEntry;
    }

    // A caller that ignores SIGCHLD (inherited from whoever started it) would have the helper reaped
    // by the kernel: its status lost and its process group free for reuse before the kill below.
    struct sigaction saved
    {};
    sigaction(SIGCHLD, nullptr, &saved);
    const bool reapedByKernel = saved.sa_handler == SIG_IGN || (saved.sa_flags & SA_NOCLDWAIT) != 0;
    if (reapedByKernel) {
        struct sigaction waitable
        {};
        waitable.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &waitable, nullptr);
    }
    const auto restore = qScopeGuard([&] {
        if (reapedByKernel) {
            sigaction(SIGCHLD, &saved, nullptr);
        }
    });

    // The helper walks the path again itself: what was looked at here may have changed since.
    const pid_t pid = spawnHelper(QFile::encodeName(options.helper), entry.verb, file, folder);
    if (pid <= 0) {
        return NotStarted;
    }
    siginfo_t info;
    const bool ended = waitForExit(pid, options.timeoutMs, info);
    // Whatever the entry started goes with the helper; the helper is reaped only afterwards, so
    // that its process group cannot have been handed to someone else.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended ? outcome(info, entry) : entry.timedOut;
}

} // namespace

int defaultTimeoutMs()
{
    bool ok = false;
    const int named = qEnvironmentVariableIntValue("UPKEEPER_REGISTRATION_TIMEOUT_MS", &ok);
    return ok && named > 0 ? named : 10000;
}

std::int32_t RegisterServer(const QString& Path, const Options& options)
{
    return callEntry(Path, options, kRegister);
}

std::int32_t UnregisterServer(const QString& Path, const Options& options)
{
    return callEntry(Path, options, kUnregister);
}

} // namespace ServerRegistration

std::int32_t HelperRegistrar::RegisterServer(const QString& Path)
{
    return ServerRegistration::RegisterServer(Path, m_options);
}

std::int32_t HelperRegistrar::UnregisterServer(const QString& Path)
{
    return ServerRegistration::UnregisterServer(Path, m_options);
}
