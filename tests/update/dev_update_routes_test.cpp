#include "devserver/server/dev_server.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "recording_url_opener.h"
#include "run_task.h"
#include "update/update_controller.h"
#include "update/update_skip_store.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The development server in memory on free loopback ports, and the program's update service
// side pointed at it.
class DevUpdateRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<DevServer>(DevServer::Options{}, time, time);
        QObject::connect(server.get(), &DevServer::logged, server.get(), [this](const QString &line) { log << line; });
        ASSERT_TRUE(server->start());
    }
    void TearDown() override
    {
        // The server's log explains a failed test.
        if (HasFailure()) {
            for (const QString &line : std::as_const(log))
                std::fprintf(stderr, "server: %s\n", qPrintable(line));
        }
    }

    int send(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(server->apiBase() + path));
        request.setRawHeader("content-type", "application/json");
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

    test::ManualTime time;
    std::unique_ptr<DevServer> server;
    QStringList log;
};

TEST_F(DevUpdateRoutesTest, TheClientFindsTheReleaseTheServerIsGiven)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = std::make_shared<IoUpdateSkipStore>(QStringLiteral("beta"), storage);
    auto opener = std::make_shared<test::RecordingUrlOpener>();
    UpdateController controller(QStringLiteral("beta"), createUpdateClient(server->apiBase(), time),
                                UpdateHostPlatform::Windows, store, UpdateControllerPorts{opener, &time, {}});

    // Nothing announced yet: no update, and no failure either.
    test::runTask(controller.runSilentCheckOnce());
    EXPECT_EQ(controller.urgency(), UpdateUrgency::None);
    EXPECT_EQ(controller.failures(), 0);

    EXPECT_EQ(send("PUT", QStringLiteral("/api/dev/update/windows/stable/latest"),
                   R"({"version":"2.0.0","url":"/downloads/other.exe"})"),
              200);
    EXPECT_EQ(send("PUT", QStringLiteral("/api/dev/update/windows/beta/latest"),
                   R"({"schema":2,"version":"1.0.10","url":"/downloads/orvane-1.0.10.exe","size":1536,"notes":"修复"})"),
              200);
    EXPECT_EQ(test::runTask(controller.checkManual()).status, ManualUpdateStatus::Available);
    EXPECT_EQ(controller.viewState(), (LumetViewState{QStringLiteral("1.0.10"), UpdateUrgency::Optional, false, 1536,
                                                     QStringLiteral("修复"), false, InstallCapability::External}));

    EXPECT_EQ(send("PUT", QStringLiteral("/api/dev/update/windows/beta/latest"),
                   R"({"version":"1.1.0","url":"/downloads/orvane-1.1.0.exe"})"),
              200);
    test::runTask(controller.check());
    EXPECT_TRUE(controller.mustLock());
    test::runTask(store->settled());
    EXPECT_EQ(storage->values().value(kUpdateLockFloorKey), QStringLiteral("1.1.0"));

    // Taken back: the service has no release again, the floor keeps the lock.
    EXPECT_EQ(send("DELETE", QStringLiteral("/api/dev/update/windows/beta/latest")), 200);
    EXPECT_FALSE(test::runTask(controller.client()->fetchLatest(QStringLiteral("beta"), QStringLiteral("windows"))));
    EXPECT_TRUE(controller.mustLock());
}

TEST_F(DevUpdateRoutesTest, OnlyAJsonObjectIsKept)
{
    EXPECT_EQ(send("PUT", QStringLiteral("/api/dev/update/windows/beta/latest"), "[1]"), 400);
    EXPECT_EQ(send("PUT", QStringLiteral("/api/dev/update/windows/beta/latest"), ""), 400);
    // A broken manifest is served as it is: the client decides it is none.
    EXPECT_EQ(send("PUT", QStringLiteral("/api/dev/update/windows/beta/latest"), R"({"version":"1.0"})"), 200);
    const auto client = createUpdateClient(server->apiBase(), time);
    EXPECT_THROW(test::runTask(client->fetchLatest(QStringLiteral("beta"), QStringLiteral("windows"))),
                 UpdateCheckException);
}

} // namespace
} // namespace orvane
