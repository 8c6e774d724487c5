/*
 * Runs the development server and the program's update client against each other over real
 * loopback HTTP, with both on one manual clock. Releases are set and taken back only through
 * admin(), which calls the server directly; served() and send() then look at the result from
 * outside, as a client would. The tests follow a release through to the controller's state and the
 * stored lock floor, check that unusable command lines leave the served manifest alone, and check
 * that no HTTP method on the listed paths can change it.
 */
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
        // Connected before start(), so that lines logged while the server starts are kept too.
        QObject::connect(server.get(), &DevServer::logged, server.get(), [this](const QString &line) { log << line; });
        ASSERT_TRUE(server->start());
    }
    void TearDown() override
    {
        // The server's log explains a failed test.
        if (HasFailure()) {
            // as_const stops the loop from detaching, and so copying, the list.
            for (const QString &line : std::as_const(log))
                std::fprintf(stderr, "server: %s\n", qPrintable(line));
        }
    }

    // Runs an administrator's command line that must answer starting with `done`.
    void admin(const QString &line, const char *done)
    {
        // A mismatch is reported with the server's own answer, and the test goes on, because this
        // is an EXPECT.
        const QString answer = server->admin(line);
        EXPECT_TRUE(answer.startsWith(QString::fromLatin1(done))) << qPrintable(answer);
    }

    // The manifest text the service serves now; empty when it answers something else.
    QByteArray served(const QString &platform, const QString &channel)
    {
        QByteArray body;
        // An empty result stands for every status but 200, so callers that need a manifest must
        // check it isn't empty before comparing.
        return send("GET", QStringLiteral("/api/update/%1/%2/latest").arg(platform, channel), {}, &body) == 200 ? body
                                                                                                                : QByteArray();
    }

    int send(const QByteArray &method, const QString &path, const QByteArray &body = {}, QByteArray *answer = nullptr)
    {
        // Lives for this one call, so no connection or cached answer is carried over between
        // requests.
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(server->apiBase() + path));
        request.setRawHeader("content-type", "application/json");
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // If the reply has already finished, its signal is past and the loop would never be told
        // to quit.
        if (!reply->isFinished())
            loop.exec();
        // Without an HTTP answer the attribute is missing and toInt() gives 0, which matches none
        // of the statuses the tests expect.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (answer)
            *answer = reply->readAll();
        reply->deleteLater();
        return status;
    }

    // Declared before the server, which is given references to it, so it is destroyed after the
    // server.
    test::ManualTime time;
    std::unique_ptr<DevServer> server;
    QStringList log;
};

TEST_F(DevUpdateRoutesTest, TheClientFindsTheReleaseTheServerIsGiven)
{
    // Kept here as well as in the store, so the test can read what was really written.
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = std::make_shared<IoUpdateSkipStore>(QStringLiteral("beta"), storage);
    auto opener = std::make_shared<test::RecordingUrlOpener>();
    UpdateController controller(QStringLiteral("beta"), createUpdateClient(server->apiBase(), time),
                                UpdateHostPlatform::Windows, store, UpdateControllerPorts{opener, &time, {}});

    // Nothing announced yet: no update, and no failure either.
    test::runTask(controller.runSilentCheckOnce());
    EXPECT_EQ(controller.urgency(), UpdateUrgency::None);
    EXPECT_EQ(controller.failures(), 0);

    // A higher version on the stable channel, as bait: the beta client must go on to find 1.0.10
    // and not 2.0.0.
    admin(QStringLiteral(R"(release windows stable {"version":"2.0.0","url":"/downloads/other.exe"})"), "released");
    admin(QStringLiteral(R"(release windows beta {"schema":2,"version":"1.0.10","url":"/downloads/orvane-1.0.10.exe","size":1536,"notes":"修复"})"),
          "released");
    EXPECT_EQ(test::runTask(controller.checkManual()).status, ManualUpdateStatus::Available);
    EXPECT_EQ(controller.viewState(), (LumetViewState{QStringLiteral("1.0.10"), UpdateUrgency::Optional, false, 1536,
                                                     QStringLiteral("修复"), false, InstallCapability::External}));

    // From 1.0.10 to 1.1.0 the update turns from optional to one that locks. This manifest has no
    // size or notes, so neither is needed for that.
    admin(QStringLiteral(R"(release windows beta {"version":"1.1.0","url":"/downloads/orvane-1.1.0.exe"})"), "released");
    test::runTask(controller.check());
    EXPECT_TRUE(controller.mustLock());
    // Saving the floor goes on after the check has returned, so the store has to settle before the
    // storage is read.
    test::runTask(store->settled());
    EXPECT_EQ(storage->values().value(kUpdateLockFloorKey), QStringLiteral("1.1.0"));

    // Taken back: the service has no release again, the floor keeps the lock; the other
    // channel's release stays.
    admin(QStringLiteral("unrelease windows beta"), "took back");
    // An empty result, not an exception: having no release is a normal answer.
    EXPECT_FALSE(test::runTask(controller.client()->fetchLatest(QStringLiteral("beta"), QStringLiteral("windows"))));
    // The lock rests on the stored floor of 1.1.0, so taking the release back doesn't let the
    // client off.
    EXPECT_TRUE(controller.mustLock());
    EXPECT_FALSE(served(QStringLiteral("windows"), QStringLiteral("stable")).isEmpty());
    // Taking back a release that isn't there gets its own answer, which proves that the first
    // command really removed it.
    admin(QStringLiteral("unrelease windows beta"), "no windows/beta release");
}

TEST_F(DevUpdateRoutesTest, OnlyAJsonObjectWithMembersIsKept)
{
    admin(QStringLiteral(R"(release windows beta {"version":"1.0.10","url":"/a.exe"})"), "released");
    // The good manifest is kept so that, after all the refused lines, it can be compared byte for
    // byte.
    const QByteArray before = served(QStringLiteral("windows"), QStringLiteral("beta"));
    ASSERT_FALSE(before.isEmpty());
    // In order: an array, an empty object, a string, JSON cut short, no manifest at all, an
    // unknown platform, an unknown channel, a command without its channel and one with an unknown
    // channel.
    for (const char *line : {"release windows beta [1]", "release windows beta {}", "release windows beta \"1.0.10\"",
                             "release windows beta {\"version\":", "release windows beta", "release linux beta {\"a\":1}",
                             "release windows nightly {\"a\":1}", "unrelease windows", "unrelease web nightly"}) {
        // Names the command line in a failure, which would otherwise point only at the shared line
        // in the loop.
        SCOPED_TRACE(line);
        EXPECT_FALSE(server->admin(QString::fromUtf8(line)).startsWith(QStringLiteral("released")));
    }
    EXPECT_EQ(served(QStringLiteral("windows"), QStringLiteral("beta")), before);

    // A broken manifest is served as it is: the client decides it is none.
    admin(QStringLiteral(R"(release windows beta {"version":"1.0"})"), "released");
    // The text comes back exactly as typed, so the server neither rewrites the JSON nor fills in
    // the missing url.
    EXPECT_EQ(served(QStringLiteral("windows"), QStringLiteral("beta")), QByteArray(R"({"version":"1.0"})"));
    const auto client = createUpdateClient(server->apiBase(), time);
    // Unlike a missing release, which gives an empty result, a manifest without a url makes the
    // client throw, so the caller can tell a failed check from no update.
    EXPECT_THROW(test::runTask(client->fetchLatest(QStringLiteral("beta"), QStringLiteral("windows"))),
                 UpdateCheckException);
}

// Announcing or taking back a release is the administrator's alone: no request reaches it,
// on the paths that once did or any other.
TEST_F(DevUpdateRoutesTest, NoRequestChangesTheRelease)
{
    const QByteArray manifest = R"({"version":"1.0.10","url":"/downloads/orvane-1.0.10.exe"})";
    admin(QStringLiteral("release windows beta ") + QString::fromUtf8(manifest), "released");
    ASSERT_EQ(served(QStringLiteral("windows"), QStringLiteral("beta")), manifest);

    // Differs from the real manifest in both version and url, so any trace of it shows up in the
    // comparison at the end.
    const QByteArray forged = R"({"version":"9.9.9","url":"https://evil.example/x.exe"})";
    struct Case
    {
        const char *method;
        const char *path;
    };
    // Covers PUT, POST and DELETE on the dev path and on the path clients read from. The stable
    // row aims at a channel with no release, to see that none can be created.
    const Case cases[] = {
        {"PUT", "/api/dev/update/windows/beta/latest"},
        {"DELETE", "/api/dev/update/windows/beta/latest"},
        {"PUT", "/api/dev/update/windows/stable/latest"},
        {"POST", "/api/dev/update/windows/beta/latest"},
        {"PUT", "/api/update/windows/beta/latest"},
        {"POST", "/api/update/windows/beta/latest"},
        {"DELETE", "/api/update/windows/beta/latest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const int status = send(c.method, QString::fromLatin1(c.path), forged);
        // Either refusal will do: 404 when the path is unknown, 405 when the path exists but not
        // for this method.
        EXPECT_TRUE(status == 404 || status == 405) << status;
    }
    // The status alone doesn't prove that nothing happened, so the served text is compared again
    // after all the requests.
    EXPECT_EQ(served(QStringLiteral("windows"), QStringLiteral("beta")), manifest);
    EXPECT_TRUE(served(QStringLiteral("windows"), QStringLiteral("stable")).isEmpty());
}

} // namespace
} // namespace orvane
