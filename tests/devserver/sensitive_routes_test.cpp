/*
 * Checks the sensitive-word routes over HTTP, then the client runtime that lives on them. The meta
 * reply names a digest and a count that must fit the list itself, and that digest doubles as the
 * entity tag for both routes. The runtime test starts twice on one store to see the cached list
 * reused.
 */
#include "dev_fixture.h"
#include "run_task.h"
#include "sensitive/sensitive_http.h"
#include "sensitive/sensitive_meta.h"
#include "sensitive/sensitive_runtime.h"
#include "sensitive/sha256_hex.h"

#include <QTemporaryDir>
#include <QUrl>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

class SensitiveRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        token = signedInAccount(QStringLiteral("alice@example.test")).token;
    }
    SensitiveHttpResult get(const char *path, const QString &bearer, const QString &tag = {})
    {
        return runTask(sensitiveGet(QUrl(server->apiBase() + QLatin1String(path)), bearer, tag, 15s, time));
    }

    QString token;
};

TEST_F(SensitiveRoutesTest, PublishesTheListWithItsDigestAndHonoursTheEntityTag)
{
    const SensitiveHttpResult metaReply = get("/api/v1/sensitive/words/meta", token);
    ASSERT_EQ(metaReply.status, 200);
    const auto meta = SensitiveMeta::tryParseEnvelope(QString::fromUtf8(metaReply.body));
    ASSERT_TRUE(meta);
    const SensitiveHttpResult words = get("/api/v1/sensitive/words", token);
    ASSERT_EQ(words.status, 200);
    // The digest is taken over the body's raw bytes, while the count comes from the parsed words.
    EXPECT_EQ(sha256Hex(words.body), meta->sha256);
    EXPECT_EQ(meta->count, parseSensitiveWords(QString::fromUtf8(words.body)).size());

    for (const char *path : {"/api/v1/sensitive/words/meta", "/api/v1/sensitive/words"}) {
        const SensitiveHttpResult same = get(path, token, meta->sha256);
        EXPECT_EQ(same.status, 304) << path;
        EXPECT_TRUE(same.body.isEmpty()) << path;
        // A tag as long as a real digest that does not match must get the full reply, not a 304.
        EXPECT_EQ(get(path, token, QString(64, QLatin1Char('0'))).status, 200) << path;
        EXPECT_EQ(get(path, QStringLiteral("not-a-session")).status, 401) << path;
    }
}

TEST_F(SensitiveRoutesTest, TheRuntimeLoadsTheDevelopmentList)
{
    QTemporaryDir dir;
    // The store's directory outlives the stop below, so the second start finds what the first one
    // saved.
    SensitiveRuntime runtime(SensitiveFileStore(dir.path()), time);
    runTask(runtime.start(token, server->apiBase()));
    ASSERT_TRUE(runtime.lexicon());
    EXPECT_TRUE(runtime.lexicon()->contains(QStringLiteral("这是一个敏感词测试")));
    EXPECT_TRUE(runtime.lexicon()->contains(QStringLiteral("a BlockedWord here")));
    EXPECT_FALSE(runtime.lexicon()->contains(QStringLiteral("你好")));
    EXPECT_EQ(runtime.failures(), 0);

    // The next session hydrates from disk and the server answers "not modified".
    const QString version = runtime.lexicon()->version();
    runtime.stop();
    runTask(runtime.start(token, server->apiBase()));
    EXPECT_EQ(runtime.lexicon()->version(), version);
    EXPECT_EQ(runtime.failures(), 0);
    // The meta request being the last one logged shows that its 304 was not followed by a download
    // of the words.
    EXPECT_EQ(log.last(), QStringLiteral("GET /api/v1/sensitive/words/meta -> 304"));
}

} // namespace
} // namespace orvane::test
