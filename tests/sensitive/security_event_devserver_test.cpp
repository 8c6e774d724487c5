/*
 * Runs the event reporter end to end: a queue left in storage goes through the real HTTP client to
 * a development server. The server's log lines tell how many events each request carried. One
 * manual clock serves the server, the client and the reporter, so the stored events count as
 * fresh.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "devserver/server/dev_server.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/security_event_reporter.h"
#include "sensitive/security_event_store.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::runTask;

// The reporter's batches as the development server takes them through the real client.
TEST(SecurityEventReporterOnDevServer, PostsTheQueueInBatches)
{
    test::ManualTime time;
    DevServer server(DevServer::Options{}, time, time);
    QStringList log;
    QObject::connect(&server, &DevServer::logged, &server, [&log](const QString &line) { log.append(line); });
    ASSERT_TRUE(server.start());
    IoCoreClient client(server.apiBase(), time);

    auto storage = std::make_shared<MemorySecureStorage>();
    Json stored = Json::array();
    // With the failure noted below, these 25 events make 26, which split into batches of 20 and 6.
    // The queue is written before the reporter exists, as if an earlier run had left it.
    for (int i = 0; i < 25; ++i) {
        stored.push_back(QueuedSecurityEvent{QStringLiteral("send_code_fail"), QStringLiteral("cool_down"),
                                             randomUuidV4(), time.nowMicros(), QStringLiteral("dev"),
                                             QStringLiteral("windows"), 429}
                             .toJson());
    }
    runTask(storage->write(securityEventQueueKey(), qs(stored.dump())));

    // The lambda keeps a bare pointer to the client, so the client must outlive the reporter; it
    // is declared first and destroyed later.
    SecurityEventReporter reporter(
        std::make_shared<SecureSecurityEventStore>(storage),
        [c = &client](Json events) { return c->postClientEvents(std::move(events)); }, time, time);
    runTask(reporter.noteFailure(CoreException(401, QStringLiteral("邮箱或密码不正确")), QStringLiteral("login"),
                                 QStringLiteral("windows")));

    EXPECT_EQ(log.filter(QStringLiteral("client events: 20 events")).size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("client events: 6 events")).size(), 1);
    // Once everything has been sent the key itself is gone, rather than holding an empty list.
    EXPECT_FALSE(storage->values().contains(securityEventQueueKey()));
    EXPECT_EQ(reporter.consecutiveFailures(), 0);
}

} // namespace
} // namespace orvane
