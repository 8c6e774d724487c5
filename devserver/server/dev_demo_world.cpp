/*
 * Fills an empty state with demo accounts and lets them act on each other. Accounts and sessions
 * are made directly through the context; friendships, conversations, messages and the team then go
 * through the router as requests carrying the acting account's token. Ids from one reply feed the
 * paths of later requests, so the order of the steps matters. One transaction spans the whole run,
 * and its commit comes after the temporary sessions are closed.
 */
#include "devserver/server/dev_demo_world.h"

#include "core/transport/errors.h"
#include "core/base/json.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_secrets.h"
#include "devserver/server/dev_sessions.h"

#include <QUrl>
#include <vector>

namespace orvane {

namespace {

struct DemoSeat
{
    QString email;
    QString accid;
    QString password;
    QString token;
};

// One request of a demo account through the router, as its client would send it; a refusal
// stops the seed (its transaction then rolls back).
class DemoCaller
{
public:
    DemoCaller(DevContext &context, const DevRouter &router) : context_(context), router_(router) {}

    Json call(const DemoSeat &seat, const char *method, const QString &path, Json body = Json::object())
    {
        // The request goes straight to the router without passing the HTTP layer, so what that
        // layer would have prepared is filled in here: lower-case header names, the raw body and
        // the parsed body.
        DevRequest request;
        request.method = QString::fromLatin1(method);
        request.path = path;
        request.headers.insert("authorization", "Bearer " + seat.token.toUtf8());
        request.headers.insert("content-type", "application/json");
        const QUrl base(context_.publicBase);
        if (base.isValid() && !base.host().isEmpty())
            request.headers.insert("host", (base.host() + QLatin1Char(':') + QString::number(base.port())).toUtf8());
        // Serialized first, because the next statement moves the body away.
        request.rawBody = QByteArray::fromStdString(body.dump());
        request.body = std::move(body);
        const DevReply reply = router_.handle(request);
        // Anything but status 200 with a "data" member counts as a refusal, so callers can use the
        // returned value without checking for an error.
        if (reply.status != 200 || !reply.body.is_object() || !reply.body.contains("data"))
            throw Failure(QStringLiteral("demo seed: %1 %2 -> %3").arg(request.method, path).arg(reply.status));
        return reply.body.at("data");
    }

private:
    DevContext &context_;
    const DevRouter &router_;
};

QString demoIdText(const Json &data, const char *key)
{
    const auto it = data.find(key);
    if (it == data.end())
        throw Failure(QStringLiteral("demo seed: reply without %1").arg(QLatin1String(key)));
    // Ids may arrive as text or as numbers; both become text for use in a path, so the number 7
    // gives "7".
    return it->is_string() ? qs(it->get<std::string>()) : QString::number(it->get<qint64>());
}

Json demoText(const QString &clientId, const QString &text)
{
    return Json{{"client_msg_id", utf8(clientId)}, {"kind", "text"}, {"text", utf8(text)}};
}

} // namespace

DevDemoWorld::DevDemoWorld(DevContext &context, const DevRouter &router) : context_(context), router_(router) {}

QList<std::pair<QString, QString>> DevDemoWorld::seed()
{
    DevDatabase &db = context_.db;
    // A single existing account is enough to skip the seed, which keeps a restart from adding to a
    // state already in use.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM accounts")).value_or(QVariant(0)).toLongLong() > 0)
        return {};
    // Transactions that routes open on the same database nest inside this one, so their commits do
    // not end it.
    DevDatabase::Transaction transaction(db);
    const std::pair<const char *, QString> demos[] = {
        {"demo1@orvane.example", QStringLiteral("演示用户一")},
        {"demo2@orvane.example", QStringLiteral("演示用户二")},
        {"demo3@orvane.example", QStringLiteral("演示用户三")},
    };
    std::vector<DemoSeat> seats;
    for (const auto &[email, nickname] : demos) {
        DemoSeat seat;
        seat.email = QString::fromLatin1(email);
        // Letters, digits and punctuation, so the password passes every password rule.
        seat.password = QStringLiteral("Dv") + devRandomToken(9) + QStringLiteral("#7");
        const auto account = context_.accounts.create(seat.email, nickname, seat.password);
        // Creation can come back without an account; the seed stops there, since the later steps
        // need all three.
        if (!account)
            throw Failure(QStringLiteral("demo seed: cannot create %1").arg(seat.email));
        seat.accid = account->accid;
        // A session of its own platform, closed below: it replaces none the user opens later.
        seat.token = context_.sessions.open(seat.accid, QStringLiteral("seed"), QStringLiteral("demo seed"));
        seats.push_back(seat);
    }
    // References into the vector are taken after the last push_back, because growing it could move
    // the seats and leave them dangling.
    const DemoSeat &one = seats[0];
    const DemoSeat &two = seats[1];
    const DemoSeat &three = seats[2];
    DemoCaller caller(context_, router_);

    // Three pairs cover each friendship once. The first of a pair asks and the second accepts,
    // using the request id from the first reply, so both calls must run in this order.
    const std::pair<const DemoSeat *, const DemoSeat *> pairs[] = {{&one, &two}, {&one, &three}, {&two, &three}};
    for (const auto &[from, to] : pairs) {
        const Json asked = caller.call(*from, "POST", QStringLiteral("/api/v1/friends/requests"),
                                       Json{{"to_accid", utf8(to->accid)}, {"message", "演示好友"}});
        caller.call(*to, "POST",
                    QStringLiteral("/api/v1/friends/requests/%1/accept").arg(demoIdText(asked, "id")));
    }

    // Both users open the conversation from their own side and keep the id they were given.
    // Messages are sent with the sender's id, so nothing here relies on the two being equal.
    const QString oneSide =
        demoIdText(caller.call(one, "POST", QStringLiteral("/api/v1/conversations"), Json{{"peer_accid", utf8(two.accid)}}),
                   "id");
    const QString twoSide =
        demoIdText(caller.call(two, "POST", QStringLiteral("/api/v1/conversations"), Json{{"peer_accid", utf8(one.accid)}}),
                   "id");
    // Each message carries its own client id; the texts are sent one after another, so they are
    // stored in reading order.
    const auto send = [&caller](const DemoSeat &seat, const QString &conversation, const QString &clientId,
                                const QString &text) {
        caller.call(seat, "POST", QStringLiteral("/api/v1/conversations/%1/messages").arg(conversation),
                    demoText(clientId, text));
    };
    send(one, oneSide, QStringLiteral("demo-seed-1"), QStringLiteral("你好，我是演示用户一。"));
    send(two, twoSide, QStringLiteral("demo-seed-2"), QStringLiteral("你好！消息收到了。"));
    send(one, oneSide, QStringLiteral("demo-seed-3"), QStringLiteral("这是开发服务器预置的会话，两个客户端可以在这里互相发消息。"));

    // The caller's account creates the team and names the other two as members. The reply holds
    // two ids used below: "team_id" for managing the team and "conversation_id" for writing to it.
    const Json team = caller.call(one, "POST", QStringLiteral("/api/v1/teams"),
                                  Json{{"name", kTeamName}, {"member_accids", Json::array({utf8(two.accid), utf8(three.accid)})}});
    const QString teamId = demoIdText(team, "team_id");
    // The second user is already a member at this point and is raised to manager by the creator's
    // request.
    caller.call(one, "POST", QStringLiteral("/api/v1/teams/%1/managers").arg(teamId), Json{{"accid", utf8(two.accid)}});
    caller.call(one, "PATCH", QStringLiteral("/api/v1/teams/%1").arg(teamId),
                Json{{"announcement", "欢迎来到演示群：演示用户一是群主，演示用户二是管理员。"}});
    send(one, demoIdText(team, "conversation_id"), QStringLiteral("demo-seed-team-1"), QStringLiteral("大家好！"));

    QList<std::pair<QString, QString>> seeded;
    for (const DemoSeat &seat : seats) {
        // Closed before the commit, so the seed's tokens do not outlive the run.
        context_.sessions.close(seat.token);
        seeded.append({seat.email, seat.password});
    }
    // If the commit throws, the list is never returned, so no passwords are handed out for
    // accounts that were not confirmed.
    transaction.commit();
    return seeded;
}

} // namespace orvane
