// The GoogleTest main of every test program: tests run inside a Qt application so that
// event loops, timers, sockets and widgets work.
#include "network_threads.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

// A network access manager runs its HTTP on a thread of its own that ends with the manager.
// One still running after a test's fixture is gone belongs to a call left in flight, whose
// frame now outlives the test; at exit that thread can take an event after the application
// is gone and crash the process at random. Found here, it fails the program every time.
// The loop runs a little first, as the program's would: a call whose server went with the
// fixture, or that a loaded machine had not yet answered, then ends and takes its manager
// with it; a frame that never ends keeps the thread.
bool networkThreadLeft()
{
    return !orvane::test::waitNetworkThreadsGone(std::chrono::seconds(3));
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

// Every test process gets a home and data, cache, settings and documents folders of its own,
// removed as it ends: tests run in parallel processes, and stores opened on the default folders
// (the secure storage under a data key each process may have made itself, the IM client's
// databases, saved pictures, the chat files and pictures kept under the home's Documents) would
// otherwise read and overwrite each other's files, and a later run would find an earlier one's.
void useOwnFolders(const QTemporaryDir &root)
{
    const QDir base(root.path());
    for (const char *folder : {"data", "cache", "config", "documents"})
        base.mkpath(QString::fromLatin1(folder));
    qputenv("HOME", base.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", base.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", base.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", base.filePath(QStringLiteral("config")).toLocal8Bit());
    QFile dirs(base.filePath(QStringLiteral("config/user-dirs.dirs")));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOCUMENTS_DIR=\"" + base.filePath(QStringLiteral("documents")).toLocal8Bit() + "\"\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The development server hashes the passwords of the many accounts tests make with the
    // cheapest limits; the program keeps its own.
    if (qEnvironmentVariableIsEmpty("ORVANE_DEVSERVER_PASSWORD_COST"))
        qputenv("ORVANE_DEVSERVER_PASSWORD_COST", "minimal");
    const QTemporaryDir folders(QDir::tempPath() + QStringLiteral("/orvane-test-XXXXXX"));
    if (folders.isValid())
        useOwnFolders(folders);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    auto *check = new NetworkThreadCheck;
    ::testing::UnitTest::GetInstance()->listeners().Append(check); // gtest owns it
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : (check->leaked() ? 1 : 0);
}
