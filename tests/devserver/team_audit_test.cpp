// The record of the owner's sends and edits in a member's name keeps who, whom, which message
// and when; what was said goes with the team's history when it is wiped or cleared.
#include "dev_fixture.h"
#include "run_task.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <vector>

namespace orvane::test {
namespace {

// Runs the fixture's server on a state file instead, so a second database connection can read the
// audit table directly. The accounts and the team are made only after that swap, because tokens
// and ids from the first server would mean nothing to the new one.
class TeamAuditTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        // On a file, so that what the server keeps can be read beside it.
        client.reset();
        server.reset();
        ASSERT_TRUE(folder.isValid());
        DevServer::Options options;
        options.databasePath = QDir(folder.path()).filePath(QStringLiteral("state.sqlite"));
        server = std::make_unique<DevServer>(options, time, time);
        ASSERT_TRUE(server->start());
        client = std::make_unique<IoCoreClient>(server->apiBase(), time);
        owner = signedInAccount(QStringLiteral("owner@audit.test"));
        member = signedInAccount(QStringLiteral("member@audit.test"));
        befriend(owner, member);
        team = runTask(client->createTeam(owner.token, QStringLiteral("审计"), {member.accid})).teamId;
    }

    // Makes a product API call with the owner's token and answers the reply's data part. A status
    // other than 200 is recorded as a failure but does not stop the test.
    Json call(const QByteArray &method, const QString &path, const Json &body)
    {
        const RawReply reply = raw(method, path, QByteArray::fromStdString(body.dump()), "application/json", owner.token);
        EXPECT_EQ(reply.status, 200) << path.toStdString() << " " << reply.body.dump();
        return reply.body["data"];
    }

    // The owner sends and edits in the member's name; answers the message's server id.
    QString sendAndEdit(const QString &text)
    {
        // The client id is built from the text, so each text passed in must be new: 秘密1 and 之后1
        // give two ids, while a repeated text would give the same id twice.
        const Json sent = call("POST", QStringLiteral("/api/v1/teams/%1/owner-send").arg(team),
                               Json{{"target_accid", utf8(member.accid)}, {"kind", "text"},
                                    {"client_msg_id", utf8(QStringLiteral("c-") + text)}, {"text", utf8(text)}});
        const QString serverId = qs(sent.value("message_server_id", std::string()));
        call("POST", QStringLiteral("/api/v1/teams/%1/owner-edit-audit").arg(team),
             Json{{"target_accid", utf8(member.accid)}, {"message_server_id", utf8(serverId)},
                  {"text", utf8(text + QStringLiteral("（改）"))}});
        return serverId;
    }

    struct Row
    {
        QString kind, actor, target, serverId, text;
        qint64 at = 0;
    };
    // Reads the whole audit table in id order through a connection of its own. The selected
    // columns stand in the order of Row's fields, which the positional initialiser below relies
    // on.
    std::vector<Row> audit()
    {
        std::vector<Row> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("audit-reader"));
            db.setDatabaseName(QDir(folder.path()).filePath(QStringLiteral("state.sqlite")));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT kind, actor_accid, target_accid, message_server_id, text, "
                                                  "created_at FROM teams_audit ORDER BY id")));
            while (query.next())
                rows.push_back(Row{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                   query.value(3).toString(), query.value(4).toString(), query.value(5).toLongLong()});
        }
        // Qt wants no database or query object alive when a connection is removed, which is why
        // both live in the inner block that ends just above.
        QSqlDatabase::removeDatabase(QStringLiteral("audit-reader"));
        return rows;
    }

    QTemporaryDir folder;
    SessionInfo owner, member;
    QString team;
};

TEST_F(TeamAuditTest, AWipeOrAClearBlanksTheTextsUpToItAndKeepsTheRest)
{
    // Both cases run in order on one team and the audit rows pile up. The clear in the second case
    // must therefore also blank 之后1, which had outlived the wipe in the first.
    const struct
    {
        const char *name;
        std::function<void()> forget;
    } cases[] = {
        {"memory wipe",
         [this] {
             call("POST", QStringLiteral("/api/v1/teams/%1/memory-wipe").arg(team), Json{{"password", "Passw0rd!"}});
         }},
        {"clear", [this] { call("POST", QStringLiteral("/api/v1/teams/%1/clear-messages").arg(team), Json::object()); }},
    };
    int said = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = sendAndEdit(QStringLiteral("秘密%1").arg(++said));
        // The clock moves only by hand, so a second on each side puts the wipe or clear strictly
        // between the two messages in time.
        time.advance(std::chrono::seconds(1));
        c.forget();
        time.advance(std::chrono::seconds(1));
        const QString after = sendAndEdit(QStringLiteral("之后%1").arg(said));
        for (const Row &row : audit()) {
            EXPECT_EQ(row.actor, owner.accid);
            EXPECT_EQ(row.target, member.accid);
            EXPECT_FALSE(row.serverId.isEmpty());
            EXPECT_GT(row.at, 0);
            // A message's send and edit share its server id, so this test covers both. Only the
            // latest message was said after the last wipe or clear; the rows of earlier rounds
            // must be blank by now.
            if (row.serverId == after)
                EXPECT_FALSE(row.text.isEmpty()) << "said after it: kept";
            else
                EXPECT_TRUE(row.text.isEmpty()) << qPrintable(row.text);
        }
        EXPECT_FALSE(before.isEmpty());
    }
}

} // namespace
} // namespace orvane::test
