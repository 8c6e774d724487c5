// The GoogleTest main of every test program: tests run inside a Qt application so that
// event loops, timers, sockets and widgets work.
#include "network_threads.h"

#include <QApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

// A network access manager runs its HTTP on a thread of its own that ends with the manager.
// One still running after a test's fixture is gone belongs to a call left in flight, whose
// frame now outlives the test; at exit that thread can take an event after the application
// is gone and crash the process at random. Found here, it fails the program every time.
// A manager that ended its thread a moment ago may still be listed while the system takes
// the thread down; a leaked one stays.
bool networkThreadLeft()
{
    for (int tries = 0; tries < 50 && orvane::test::networkThreadRunning(); ++tries)
        QThread::msleep(10);
    return orvane::test::networkThreadRunning();
}

class NetworkThreadCheck : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        // What the test handed to deleteLater() goes now, as the program's loop would take it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Once one is seen, later tests in the same run would only see the same thread again.
        if (leaked_ || !networkThreadLeft())
            return;
        std::fprintf(stderr, "%s.%s left an HTTP request in flight: its network thread outlives the test\n",
                     test.test_suite_name(), test.name());
        leaked_ = true;
    }

    bool leaked() const { return leaked_; }

private:
    bool leaked_ = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    auto *check = new NetworkThreadCheck;
    ::testing::UnitTest::GetInstance()->listeners().Append(check); // gtest owns it
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : (check->leaked() ? 1 : 0);
}
