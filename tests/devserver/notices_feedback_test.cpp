// Operator notices (published by the administrator, read by every signed-in user) and the
// users' feedback (pictures from this server's own files only, answered by the administrator).
#include "dev_fixture.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// Both accounts exist before each test, so one record can be looked at by its owner and by
// somebody else. The helpers hand back the raw reply with its status, because many of the checks
// here are about refusals.
class OperatorRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
    }

    RawReply get(const SessionInfo &who, const QString &path) { return raw("GET", path, {}, "application/json", who.token); }
    // The body goes out just as the test built it, so a wrong type or an overlong field reaches
    // the server with no typed client in between.
    RawReply submit(const SessionInfo &who, const Json &body)
    {
        return raw("POST", QStringLiteral("/api/v1/feedback"), QByteArray::fromStdString(body.dump()),
                   "application/json", who.token);
    }
    // Keeps the order of the reply, so comparing the result with a list checks the sorting too. An
    // item without an id shows up as 0 instead of being skipped.
    static QList<qint64> idsOf(const RawReply &reply)
    {
        QList<qint64> ids;
        for (const Json &item : reply.body["data"]["items"])
            ids.append(item.value("id", qint64(0)));
        return ids;
    }

    SessionInfo alice;
    SessionInfo bob;
};

TEST_F(OperatorRoutesTest, NoticesArePublishedByTheAdministratorAndListedNewestFirst)
{
    // Each line breaks one rule: no title, an unknown key, an image address that is not a web
    // address, and text that is not JSON.
    const QString refused[] = {
        QStringLiteral("notice {\"summary\":\"no title\"}"),
        QStringLiteral("notice {\"title\":\"x\",\"sender\":\"typo\"}"),
        QStringLiteral("notice {\"title\":\"x\",\"images\":[\"javascript:alert(1)\"]}"),
        QStringLiteral("notice title only"),
    };
    for (const QString &line : refused)
        EXPECT_FALSE(server->admin(line).startsWith(QStringLiteral("published"))) << qPrintable(line);
    // The counter doubles as the expected id: the first accepted notice must be number 1, so the
    // four refusals above may not use up ids. No messaging client is connected in this test, hence
    // 0 clients, although two accounts are signed in over HTTP.
    for (int i = 1; i <= 3; ++i) {
        const Json notice{{"title", "公告 " + std::to_string(i)},
                          {"summary", "摘要"},
                          {"body_text", "正文"},
                          {"images", Json::array({"https://img.example.test/a.png"})}};
        EXPECT_EQ(server->admin(QStringLiteral("notice ") + qs(notice.dump())),
                  QStringLiteral("published notice %1, pushed to 0 clients").arg(i));
        // The clock moves only by hand; without this step all three notices would carry the same
        // time.
        time.advance(std::chrono::minutes(1));
    }

    const RawReply first = get(alice, QStringLiteral("/api/v1/notices?limit=2"));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(idsOf(first), (QList<qint64>{3, 2}));
    // The cursor is the last id of the page, and the next page starts below it: 3 and 2 come
    // first, then cursor=2 gives 1 alone.
    EXPECT_EQ(first.body["data"]["next_cursor"], 2);
    EXPECT_EQ(first.body["data"]["items"][0]["title"], "公告 3");
    EXPECT_FALSE(first.body["data"]["items"][0].contains("body_text"));
    const RawReply rest = get(alice, QStringLiteral("/api/v1/notices?cursor=2&limit=2"));
    EXPECT_EQ(idsOf(rest), QList<qint64>{1});
    // The end of the list is told by leaving the cursor out, not by a zero or null value.
    EXPECT_FALSE(rest.body["data"].contains("next_cursor"));

    const RawReply detail = get(bob, QStringLiteral("/api/v1/notices/1"));
    ASSERT_EQ(detail.status, 200);
    EXPECT_EQ(detail.body["data"]["body_text"], "正文");
    EXPECT_EQ(detail.body["data"]["images"], Json::array({"https://img.example.test/a.png"}));
    // An id that is not a number, or is zero, is answered like an unknown one, with 404 and not
    // 400.
    for (const char *path : {"/api/v1/notices/999", "/api/v1/notices/abc", "/api/v1/notices/0"})
        EXPECT_EQ(get(bob, QString::fromLatin1(path)).status, 404) << path;
    EXPECT_EQ(get(bob, QStringLiteral("/api/v1/notices?limit=0")).status, 400);
    EXPECT_EQ(raw("GET", QStringLiteral("/api/v1/notices")).status, 401);
}

TEST_F(OperatorRoutesTest, FeedbackTakesOnlyThisServersFilesAndKeepsItsBounds)
{
    // A real upload comes first, since an accepted picture has to be a file this server holds. Its
    // nine bytes match the size given in withImage.
    const FileUploadResult picture = runTask(client->uploadFile(alice.token, QByteArray("png bytes"),
                                                                QStringLiteral("shot.png"), QStringLiteral("image/png"), {}));
    const auto withImage = [](const QString &url) {
        return Json{{"content", "卡住了"}, {"images", Json::array({Json{{"url", utf8(url)}, {"name", "a.png"}, {"size", 9}}})}};
    };
    const QString base = server->apiBase();
    struct Case
    {
        const char *name;
        Json body;
        int status;
    };
    // The accepted cases stand last, with the picture at the very end, because the checks below
    // take the newest entry to be the one with the picture. The ten images reuse the valid
    // address, so only their number can be the reason for the refusal. Each emoji is a surrogate
    // pair: 2000 of them are 4000 UTF-16 units and still pass, so the limit counts characters.
    const Case cases[] = {
        {"foreign image", withImage(QStringLiteral("https://evil.example.test/files/x/a.png")), 400},
        {"unknown file here", withImage(base + QStringLiteral("/files/nosuchfile/a.png")), 400},
        {"another path here", withImage(base + QStringLiteral("/api/v1/me/profile")), 400},
        {"ten images", Json{{"content", "x"}, {"images", Json(10, Json{{"url", utf8(picture.url)}})}}, 400},
        {"empty content", Json{{"content", "  "}}, 400},
        {"content too long", Json{{"content", utf8(QString(2001, QLatin1Char('a')))}}, 400},
        {"contact too long", Json{{"content", "x"}, {"contact", utf8(QString(201, QLatin1Char('a')))}}, 400},
        {"content as number", Json{{"content", 5}}, 400},
        {"2000 characters, 4000 UTF-16 units", Json{{"content", utf8(QStringLiteral("😀").repeated(2000))}}, 200},
        {"own picture", withImage(picture.url), 200},
    };
    for (const Case &c : cases)
        EXPECT_EQ(submit(alice, c.body).status, c.status) << c.name;

    const RawReply mine = get(alice, QStringLiteral("/api/v1/feedback/mine?limit=20"));
    ASSERT_EQ(mine.status, 200);
    // Two of the ten cases were accepted; a larger count would mean that a refused one was stored.
    ASSERT_EQ(idsOf(mine).size(), 2);
    const Json &latest = mine.body["data"]["items"][0];
    EXPECT_EQ(latest["status"], "pending");
    EXPECT_EQ(latest["images"][0]["url"], utf8(picture.url));
    EXPECT_TRUE(idsOf(get(bob, QStringLiteral("/api/v1/feedback/mine"))).isEmpty());

    const qint64 id = latest.value("id", qint64(0));
    // A successful answer starts with the word feedback, so a different start stands for a
    // refusal: first for an unknown status, then for an id that does not exist.
    EXPECT_FALSE(server->admin(QStringLiteral("feedback %1 done").arg(id)).startsWith(QStringLiteral("feedback")));
    EXPECT_FALSE(server->admin(QStringLiteral("feedback 999 fixed")).startsWith(QStringLiteral("feedback")));
    // What follows the status becomes the note that the author of the feedback reads.
    EXPECT_EQ(server->admin(QStringLiteral("feedback %1 fixed 下个版本修复").arg(id)), QStringLiteral("feedback %1 is fixed").arg(id));
    const Json answered = get(alice, QStringLiteral("/api/v1/feedback/mine")).body["data"]["items"][0];
    EXPECT_EQ(answered["status"], "fixed");
    EXPECT_EQ(answered["note"], "下个版本修复");
}

} // namespace
} // namespace orvane::test
