#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The comparison's reading of its screen grabs, run in the script's own Python: how far a row
// moved, and whether the shifts seen are steps of the speed it names. A shift of two ticks
// between grabs is a whole number of steps; 2 px a tick is not 3. A label fading above the line
// changes a narrow span that moved nowhere.
constexpr char kProbe[] = R"(
import importlib.machinery, random, sys
c = importlib.machinery.SourceFileLoader("compare", sys.argv[1]).load_module()
random.seed(7)
row = bytes(random.randrange(256) for _ in range(4 * 300))
still = bytes(4 * 300)
for k in (1, 2, 3, 6):
    print("shift", k, c.shift_left([still, row], [still, row[4 * k:] + bytes(4 * k)]))
print("shift none", c.shift_left([still, row], [still, row]))
label = bytes(4 * 100) + bytes(random.randrange(256) for _ in range(4 * 25)) + bytes(4 * 175)
faded = bytes(4 * 100) + bytes(random.randrange(256) for _ in range(4 * 25)) + bytes(4 * 175)
print("shift under a fade", c.shift_left([label, row], [faded, row[12:] + bytes(12)]))
for shifts in ([3, 3, 6, 3], [3], [2, 2, 4], [6, 6], [3, 4], []):
    print("steps", shifts, c.step_mismatch(shifts, 3) is None)
)";

TEST(CompareTickersScript, ReadsTheStepFromTheGrabs)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kProbe),
                                             QStringLiteral(ODDMARK_SOURCE_DIR "/scripts/compare-tickers")});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(python.readAllStandardOutput().toStdString(), "shift 1 1\n"
                                                            "shift 2 2\n"
                                                            "shift 3 3\n"
                                                            "shift 6 6\n"
                                                            "shift none None\n"
                                                            "shift under a fade 3\n"
                                                            "steps [3, 3, 6, 3] True\n"
                                                            "steps [3] True\n"
                                                            "steps [2, 2, 4] False\n"
                                                            "steps [6, 6] False\n"
                                                            "steps [3, 4] False\n"
                                                            "steps [] False\n");
}

} // namespace
