#include "core/transport/errors.h"
#include "devserver/server/dev_server.h"
#include "manual_time.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

using test::ManualTime;

class StateFileLockTest : public ::testing::Test
{
protected:
    std::unique_ptr<DevServer> open()
    {
        DevServer::Options options;
        options.databasePath = QDir(dir.path()).filePath(QStringLiteral("state.sqlite"));
        return std::make_unique<DevServer>(options, time, time);
    }

    // The failure text of an open that must be refused; empty when it was not.
    QString refusal()
    {
        try {
            open();
        } catch (const Failure &e) {
            return e.message();
        }
        return {};
    }

    QTemporaryDir dir;
    ManualTime time;
};

// A second server on the same file would hand out the ids the first already gave.
TEST_F(StateFileLockTest, SecondServerOnTheSameFileRefusesToStart)
{
    auto first = open();
    ASSERT_TRUE(first->start());
    EXPECT_EQ(refusal(), QStringLiteral("state file in use"));
    EXPECT_EQ(refusal(), QStringLiteral("state file in use")) << "a refused open must not release the lock";

    first.reset();
    auto next = open();
    EXPECT_TRUE(next->start());
}

TEST_F(StateFileLockTest, ServersInMemoryNeverShareALock)
{
    DevServer::Options memory;
    DevServer a(memory, time, time);
    DevServer b(memory, time, time);
    EXPECT_TRUE(a.start());
    EXPECT_TRUE(b.start());
}

} // namespace
} // namespace orvane
