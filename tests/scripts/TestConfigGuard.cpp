/*
 * Runs scripts/config-guard twice around a change: first "save" copies a configuration folder,
 * then "check" compares the folder against that copy. Each GuardCase says whether the folder
 * exists beforehand, what changes it in between, which exit status check must give, and which
 * phrases must appear on its standard error. The cases show that check compares content: rewriting
 * the same bytes and adding a lock file pass, while a changed value, an added file, or a folder
 * made or removed fails with status 1.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// meanwhile runs between save and check and receives the guarded folder.
struct GuardCase
{
    const char* name;
    bool folderBefore;
    std::function<void(const QString& folder)> meanwhile;
    int status;
    QStringList says; // on its standard error
};

// Gives each parameter its readable name in gtest's output.
void PrintTo(const GuardCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConfigGuard : public testing::TestWithParam<GuardCase>
{};

// Runs the script with the action, the folder and the copy's path, and stores its standard error
// in said. It returns the exit code, or -1 if the script did not exit normally.
int guard(const QString& action, const QString& folder, const QString& copy, QString* said)
{
    QProcess process;
    process.start(QStringLiteral(ODDMARK_SOURCE_DIR "/scripts/config-guard"), {action, folder, copy});
    EXPECT_TRUE(process.waitForFinished(60000));
    *said = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The test script's guard over the real configuration folder: what counts is the content.
TEST_P(ConfigGuard, NamesWhatChangedByContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder lies two levels below the temporary directory and is only made when folderBefore
    // asks for it, so save must also cope with a folder that does not exist.
    const QString folder = dir.filePath(QStringLiteral("config/oddmark"));
    const QString copy = dir.filePath(QStringLiteral("copy"));
    if (GetParam().folderBefore) {
        ASSERT_TRUE(QDir().mkpath(folder));
        TestSupport::writeFile(folder + QStringLiteral("/registry"), "[HKEY_CURRENT_USER]\n\"a\"=\"1\"\n");
    }
    QString said;
    ASSERT_EQ(guard(QStringLiteral("save"), folder, copy, &said), 0) << said.toStdString();
    GetParam().meanwhile(folder);
    EXPECT_EQ(guard(QStringLiteral("check"), folder, copy, &said), GetParam().status) << said.toStdString();
    for (const QString& text : GetParam().says) {
        EXPECT_TRUE(said.contains(text)) << text.toStdString() << " is not in:\n" << said.toStdString();
    }
}

// Removing the file first makes a new file even when the bytes are the same, so only a comparison
// by content sees no change.
void rewrite(const QString& file, const QByteArray& bytes)
{
    QFile::remove(file);
    TestSupport::writeFile(file, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigGuard,
    testing::Values(
        GuardCase{"rewritten with the same bytes, a lock standing",
                  true,
                  [](const QString& f) {
                      rewrite(f + "/registry", "[HKEY_CURRENT_USER]\n\"a\"=\"1\"\n");
                      // A lock file appearing alongside the registry must not count as a change,
                      // since this case expects status 0.
                      TestSupport::writeFile(f + "/registry.lock", "123\n");
                  },
                  0,
                  {}},
        GuardCase{"a value changed",
                  true,
                  [](const QString& f) { rewrite(f + "/registry", "[HKEY_CURRENT_USER]\n\"a\"=\"2\"\n"); },
                  1,
                  {"changed in", "/config/oddmark/registry", "> \"a\"=\"2\""}},
        GuardCase{"a file added",
                  true,
                  [](const QString& f) { TestSupport::writeFile(f + "/other", "x"); },
                  1,
                  {"Only in", "other"}},
        GuardCase{"the folder made",
                  false,
                  [](const QString& f) {
                      QDir().mkpath(f);
                      TestSupport::writeFile(f + "/registry", "x");
                  },
                  1,
                  {"was made", "./registry"}},
        GuardCase{
            "the folder removed", true, [](const QString& f) { QDir(f).removeRecursively(); }, 1, {"was removed"}},
        GuardCase{"no folder before or after", false, [](const QString&) {}, 0, {}}));

} // namespace
