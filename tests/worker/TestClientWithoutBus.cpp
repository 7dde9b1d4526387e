/*
 * Checks that, when no session bus can be reached, each kind of request from a FetchwellThread
 * ends in its failure callback to the form, and a released request ends in none. A static
 * initialiser points the session bus address at a path that does not exist before anything
 * connects. start makes one worker per caption, issues one request and keeps the worker alive. The
 * callbacks are then keyed by their last argument, the caption, and each failure's arguments are
 * checked.
 */
#include "FetchwellClient.h"
#include "WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace {

// No session bus to be found: set before anything connects.
const bool noBus = [] {
    // The last argument 1 overwrites any address inherited from the environment.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/oddmark-test-bus", 1);
    return true;
}();

TEST(FetchwellClientWithoutBus, EveryRequestEndsInItsFailureCallback)
{
    TestWindow window;
    std::vector<std::unique_ptr<FetchwellThread>> workers;
    const auto start = [&](const QString& caption, const std::function<void(FetchwellThread&)>& request) {
        auto worker = FetchwellThread::create();
        worker->setForm(&window);
        worker->setCaption(caption);
        request(*worker);
        // Kept in workers so each worker lives until the test ends.
        workers.push_back(std::move(worker));
    };
    start("url", [](FetchwellThread& w) { w.OpenURL("http://127.0.0.1:1/"); });
    start("download", [](FetchwellThread& w) { w.Download("http://127.0.0.1:1/", "/nonexistent/x", nullptr, false); });
    start("head", [](FetchwellThread& w) { w.FileAttributes("http://127.0.0.1:1/"); });
    start("soap", [](FetchwellThread& w) { w.WebServiceConnect("http://127.0.0.1:1/", "ns", "m", ""); });
    start("released", [](FetchwellThread& w) {
        w.OpenURL("http://127.0.0.1:1/");
        w.Release();
    });
    // Never inside the request member itself: the window has not started to wait yet.
    EXPECT_TRUE(window.calls.empty());
    // Four, not five: the released request must give no callback.
    ASSERT_TRUE(waitFor([&] { return window.calls.size() == 4; }));
    QTest::qWait(50);
    // Still four after 50 ms more, so no late or duplicate callback came.
    ASSERT_EQ(window.calls.size(), 4u);
    std::map<QString, QVariantList> byCaption;
    for (const auto& call : window.calls) {
        byCaption[call.args.last().toString()] = call.args;
    }
    EXPECT_EQ(byCaption["url"], (QVariantList{QString(), "url"}));
    EXPECT_EQ(byCaption["download"], (QVariantList{false, "download"}));
    // A failed attribute request reports size 0 and a null date.
    EXPECT_EQ(byCaption["head"].at(0).toInt(), 0);
    EXPECT_TRUE(byCaption["head"].at(1).toDateTime().isNull());
    EXPECT_TRUE(byCaption["soap"].at(0).isNull());
    EXPECT_EQ(byCaption.count("released"), 0u);
}

} // namespace
