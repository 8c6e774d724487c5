/*
 * Prepares a populated development server for a start-up run and then runs it as a separate
 * process. start() first seeds: an in-process DevServer creates the account, its friendships,
 * chats and messages, and the session and history are collected as JSON. Once that server object
 * is gone, the peers' account rows are inserted by SQL and the JSON is written to the seed file.
 * Only then does serve() launch the server program on the same database and wait for both ports.
 * The first failure ends the sequence with its reason in error_.
 */
#include "startup_world.h"

#include "core/base/time_source.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "devserver/server/dev_sessions.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_wire/wire_codec.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>

namespace orvane::bench {
namespace {

// The ports the development brand names: the program under test is the one scripts/run builds.
constexpr quint16 kApiPort = 47110;
constexpr quint16 kImPort = 47111;

// Tells whether something accepts connections on the loopback port, waiting at most 200 ms.
// serve() uses it both ways: the ports must be closed before the launch and open after it.
bool worldPortOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

// With any messages at all, conversations must be above zero, because seed() spreads the messages
// by dividing by it.
StartupWorld::StartupWorld(int conversations, int messages) : conversations_(conversations), messages_(messages) {}

// The process is stopped here, before the temporary folder holding its database and log is removed
// with the members.
StartupWorld::~StartupWorld()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5'000))
            server_.kill();
        server_.waitForFinished(5'000);
    }
}

// seed() has closed its own use of the database by the time serve() hands the file to another
// process.
bool StartupWorld::start(const QProcessEnvironment &environment)
{
    const QString db = folder_.filePath(QStringLiteral("devserver.sqlite"));
    return seed(db) && serve(db, environment);
}

bool StartupWorld::befriend(const QString &dbPath, const QString &owner, const QStringList &peers)
{
    // Straight into the server's table, on a second connection beside the server's own: the
    // request-and-accept round of the API for every peer would only slow the seeding down.
    bool written = false;
    {
        // The inner scope ends the connection and query objects before removeDatabase(), which
        // requires that nothing still uses the named connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("startup-friends"));
        db.setDatabaseName(dbPath);
        if (db.open() && db.transaction()) {
            QSqlQuery insert(db);
            // IGNORE lets a link that already exists pass as success instead of failing on a
            // duplicate key.
            insert.prepare(QStringLiteral("INSERT OR IGNORE INTO friend_links (owner, peer, created_ms) VALUES (?, ?, 0)"));
            written = true;
            for (const QString &peer : peers) {
                // A friendship is two rows, one seen from each side, so 100 peers give 200 rows.
                for (const auto &[a, b] : {std::pair(owner, peer), std::pair(peer, owner)}) {
                    insert.addBindValue(a);
                    insert.addBindValue(b);
                    // exec() stands first so that it still runs after an earlier failure; one
                    // failed row makes the final result false.
                    written = insert.exec() && written;
                }
            }
            written = db.commit() && written;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("startup-friends"));
    if (!written)
        error_ = QStringLiteral("the friendships were not stored");
    return written;
}

bool StartupWorld::seed(const QString &dbPath)
{
    Json seed = Json::object();
    QStringList peers;
    {
        // This scope bounds the server's life: it is destroyed before the later SQL connection
        // opens and before serve() starts the real process.
        DevServer::Options options;
        options.databasePath = dbPath;
        DevServer server(options, systemClock(), systemTimers());
        const auto owner = server.accounts().create(QStringLiteral("perf@orvane.example"), QStringLiteral("性能测试"),
                                                    QStringLiteral("Perf#2026seed"));
        if (!owner) {
            error_ = QStringLiteral("the account was not made");
            return false;
        }
        // The session token goes into the seed file, so the program under test can start signed
        // in.
        const QString token =
            server.sessions().open(owner->accid, QStringLiteral("windows"), QStringLiteral("startup-bench"));
        // The index is padded to four digits: 0 gives perfpeer0000 and 42 gives perfpeer0042.
        // These ids tie together the friendships, the IM accounts and the product rows.
        for (int i = 0; i < conversations_; ++i)
            peers.append(QStringLiteral("perfpeer%1").arg(i, 4, 10, QLatin1Char('0')));
        // Only friends write one to one: each peer is the account's friend before the history.
        if (!befriend(dbPath, owner->accid, peers))
            return false;
        // The batch opens only after befriend() has committed, so the two connections' write
        // transactions do not overlap.
        ImServiceSide &im = server.im();
        auto batch = im.transaction();
        for (int i = 0; i < conversations_; ++i)
            im.accounts().add(peers.at(i), QStringLiteral("perf-peer-token-%1").arg(i),
                              QStringLiteral("联系人%1").arg(i + 1));
        for (int i = 0; i < messages_; ++i) {
            // Messages are dealt round the peers. With 3 conversations, messages 0 to 2 go from
            // the account to peers 0, 1 and 2, messages 3 to 5 are their replies, and 6 starts
            // again with the account.
            const QString peer = peers.at(i % conversations_);
            // Turn about: the account's and the peer's, as a chat goes.
            const bool mine = (i / conversations_) % 2 == 0;
            // The conversation id passed to send() is built from the sender's side, so sender and
            // target swap together.
            const QString sender = mine ? owner->accid : peer;
            const QString target = mine ? peer : owner->accid;
            NimMessage message;
            message.messageType = NimMessageType::Text;
            message.messageClientId = QStringLiteral("startup-%1").arg(i);
            message.text = QStringLiteral("第%1条消息：今天的会议改到下午三点，记得带上季度报表。").arg(i + 1);
            const auto sent = im.messages().send(sender, QString(),
                                                 joinNimConversationId(sender, NimConversationType::P2p, target), message);
            if (!sent.ok()) {
                error_ = QStringLiteral("a message was not stored: %1").arg(sent.desc.value_or(QString()));
                return false;
            }
        }
        // The whole history is one transaction, committed before it is read back below.
        batch.commit();

        // The account's view of it, as its IM client's local database holds it after a sync.
        const QList<NimConversation> conversations = im.conversations().list(owner->accid);
        QList<NimMessage> history;
        // History is gathered conversation by conversation, as the account sees it. An id that
        // does not split adds no messages, though its conversation stays in the list.
        for (const NimConversation &conversation : conversations) {
            const auto parts = splitNimConversationId(conversation.conversationId);
            if (!parts)
                continue;
            history.append(im.messages().visibleFor(
                owner->accid, ServiceMessages::keyOf(owner->accid, parts->type, parts->targetId)));
        }
        // These four keys are the ones orvane_startup_seed reads, and toWire() gives the form it
        // decodes.
        seed["accid"] = toWire(owner->accid);
        seed["token"] = toWire(token);
        seed["conversations"] = toWire(conversations);
        seed["messages"] = toWire(history);
    }
    // The peers' product rows (their names in the product's lists) go straight into the table:
    // they never sign in, and a thousand password hashes would take the server's API minutes.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("startup-seed"));
        db.setDatabaseName(dbPath);
        if (!db.open()) {
            error_ = QStringLiteral("the seeded database does not open");
            return false;
        }
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO accounts(accid, email, nickname, password_hash, created_at) "
                                      "VALUES(?, ?, ?, '', 0)"));
        // The nickname repeats the one given to the IM account: perfpeer0000 is number 1 in both
        // places.
        for (int i = 0; i < peers.size(); ++i) {
            insert.addBindValue(peers.at(i));
            insert.addBindValue(QStringLiteral("%1@perf.orvane.example").arg(peers.at(i)));
            insert.addBindValue(QStringLiteral("联系人%1").arg(i + 1));
            insert.exec();
        }
        db.commit();
        db.close();
    }
    // Done outside the scope above, once the connection and its query are destroyed.
    QSqlDatabase::removeDatabase(QStringLiteral("startup-seed"));
    QFile file(seedFile());
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("the seed file cannot be written");
        return false;
    }
    // The file is closed when the function returns, so its content is complete before the server
    // is launched.
    file.write(QByteArray::fromStdString(seed.dump()));
    return true;
}

bool StartupWorld::serve(const QString &dbPath, const QProcessEnvironment &environment)
{
    // Checked before the launch, because the wait below cannot tell whose server answers: a
    // foreign one on these ports would pass as ours.
    if (worldPortOpen(kApiPort) || worldPortOpen(kImPort)) {
        error_ = QStringLiteral("ports 47110/47111 are taken (no private network?)");
        return false;
    }
    server_.setProcessEnvironment(environment);
    server_.setStandardOutputFile(folder_.filePath(QStringLiteral("devserver.log")));
    // Both streams share one log; Append keeps the opening for errors from truncating it.
    server_.setStandardErrorFile(folder_.filePath(QStringLiteral("devserver.log")), QIODevice::Append);
    server_.start(QStringLiteral(ORVANE_DEVSERVER), {QStringLiteral("--db"), dbPath});
    QDeadlineTimer deadline(60'000);
    // Ready means both ports answer; one alone is not enough, as the program uses the API and the
    // IM service.
    while (!deadline.hasExpired() && server_.state() != QProcess::NotRunning) {
        if (worldPortOpen(kApiPort) && worldPortOpen(kImPort))
            return true;
        QThread::msleep(50);
    }
    error_ = QStringLiteral("the development server did not start");
    return false;
}

} // namespace orvane::bench
