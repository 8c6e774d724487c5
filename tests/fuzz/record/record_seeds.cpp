// Records seeds for the fuzz targets from the development server, so that they start from
// what really travels: the requests a client sends the product API and the replies it gets,
// route family by route family; the IM service's frames both ways for every message kind; the
// update manifest and the sensitive-word list. Run it again after a change of the protocol and
// commit what it writes (only exchanges the server accepted are kept):
//   <build>/tests/fuzz/orvane_fuzz_record tests/fuzz/corpus
#include "core/base/json_in.h"
#include "core/base/ovix_qr.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "devserver/server/dev_sessions.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message_records.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"
#include "gzip_bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTcpSocket>
#include <QWebSocket>
#include <cstdio>
#include <functional>
#include <zlib.h>

namespace {

using orvane::Json;

// The server under recording has its own port, so api() writes this host over the live address in
// every kept request. A seed therefore doesn't depend on the port of the run that made it.
constexpr char kSeedHost[] = "127.0.0.1:18080"; // the port the dev_request target answers on

// Shared by all the recording functions. main sets it before the first writeSeed call, since every
// seed path is built from it.
QString seedFolder;
// Counts the seeds stored in full. main turns it into the exit status.
int written = 0;

// The file name is the seed's identity: a second write under the same target and name replaces the
// first, so a rerun refreshes seeds in place. A failed write is reported and not counted, and the
// recording goes on.
void writeSeed(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(seedFolder + QLatin1Char('/') + target);
    QFile file(seedFolder + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
        ++written;
    else
        std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(target), qPrintable(name));
}

// Waits without blocking the event loop, because the sockets here only change state and deliver
// data while events are processed. The condition is asked once more after the loop, even when it
// has just held, so it must give the same answer when asked twice. On a timeout the result is that
// last answer.
bool spinUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// One request on a connection of its own; the reply's bytes as they came, whole.
QByteArray rawExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return {};
    // The write is only queued here; it goes out while spinUntil processes events below.
    socket.write(request);
    QByteArray reply;
    // Each call first takes in what has arrived, then decides whether the reply is complete.
    // Calling it again once complete adds nothing, which spinUntil relies on.
    const auto whole = [&] {
        reply += socket.readAll();
        // Until the blank line after the head has come, only a closed connection ends the wait.
        const qsizetype end = reply.indexOf("\r\n\r\n");
        if (end < 0)
            return socket.state() != QAbstractSocket::ConnectedState;
        for (const QByteArray &line : reply.left(end).split('\n')) {
            // The 15 skipped characters are the header's name and colon, and trimmed() drops the
            // space and the carriage return that splitting on newlines leaves. With the blank line
            // at offset 100 and a declared length of 20, the reply is whole at 124 bytes: 100 + 4
            // + 20.
            if (line.toLower().startsWith("content-length:"))
                return reply.size() - end - 4 >= line.mid(15).trimmed().toLongLong();
        }
        // With no declared length the body ends where the server closes the connection, which
        // api() asks for with its Connection: close header.
        return socket.state() != QAbstractSocket::ConnectedState;
    };
    spinUntil(whole);
    return reply;
}

// The same reply with its body packed or chunked, the head saying so.
QByteArray reframed(const QByteArray &reply, bool pack, bool chunk)
{
    // The reply must hold a complete head. The caller passes only replies whose status line was
    // accepted.
    const qsizetype end = reply.indexOf("\r\n\r\n");
    QList<QByteArray> lines = reply.left(end).split('\n');
    QByteArray body = reply.mid(end + 4);
    if (pack)
        body = orvane::test::gzipOf(body);
    QByteArray head;
    for (QByteArray line : lines) {
        // The old length goes in every case: packing changes the body's size, and a chunked
        // message carries its sizes in the chunks. The unchunked form gets a fresh length below.
        if (line.toLower().startsWith("content-length:"))
            continue;
        head += line.trimmed() + "\r\n";
    }
    if (pack)
        head += "Content-Encoding: gzip\r\n";
    if (!chunk)
        return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QByteArray chunks;
    // Chunks hold at most 100 bytes and give their size in hexadecimal. A body of 250 bytes
    // becomes chunks headed 64, 64 and 32, and the zero chunk below ends it. An empty body yields
    // the zero chunk alone.
    for (qsizetype at = 0; at < body.size(); at += 100)
        chunks += QByteArray::number(std::min<qsizetype>(100, body.size() - at), 16) + "\r\n" + body.mid(at, 100) + "\r\n";
    return head + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n";
}

// One request to the product API. The path goes into the request line as it stands, so it must
// already be percent-encoded, and each extra header is a full line without its line ending. The
// family groups calls and names their seeds.
struct ApiCall
{
    QString family;
    QByteArray method;
    QByteArray path;
    Json body; // null: none
    // Used only when the JSON body is null. An empty JSON object isn't null, so it is sent as the
    // two bytes {}.
    QByteArray rawBody = {};
    QByteArray contentType = "application/json";
    QList<QByteArray> headers = {};
};

// Owns the development server and one signed-in session on it, and turns accepted exchanges into
// seeds. start() must succeed before api() is called, because it opens the session whose token
// every request carries.
class Recorder
{
public:
    Recorder() : server_(orvane::DevServer::Options{}, orvane::systemClock(), orvane::systemTimers()) {}

    bool start()
    {
        if (!server_.start())
            return false;
        // Accounts can only be seeded once the server runs. The order of the demo list is kept:
        // the first account becomes the recording user and the second its peer.
        const auto demo = server_.seedDemoAccounts();
        for (const auto &[email, password] : demo) {
            const auto account = server_.accounts().byEmail(email);
            if (account)
                accids_.append(account->accid);
        }
        // The recording functions index the first two accounts without checking again, so this is
        // what makes that valid. A third account is optional.
        if (accids_.size() < 2)
            return false;
        // The session belongs to the first account, so all API seeds are requests from that user.
        token_ = server_.sessions().open(accids_[0], QStringLiteral("windows"), QStringLiteral("recorder")).toUtf8();
        return true;
    }

    // Sends the call; keeps the request and the reply when the server accepted it.
    std::optional<Json> api(const ApiCall &call)
    {
        const QByteArray port = QByteArray::number(server_.apiPort());
        // A JSON body wins over raw bytes. If neither is set, the request goes out with no
        // Content-Type and no Content-Length.
        const QByteArray body = call.body.is_null() ? call.rawBody : QByteArray::fromStdString(call.body.dump());
        QByteArray request = call.method + ' ' + call.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + port
                             + "\r\nAuthorization: Bearer " + token_ + "\r\nAccept: application/json\r\n";
        for (const QByteArray &header : call.headers)
            request += header + "\r\n";
        if (!body.isEmpty())
            request += "Content-Type: " + call.contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        // Asking for a close lets rawExchange recognise the end of a reply that declares no
        // length.
        request += "Connection: close\r\n\r\n" + body;
        const QByteArray reply = rawExchange(server_.apiPort(), request);
        // The second word of the status line is the code, as in "HTTP/1.1 206 Partial Content".
        // Any code starting with 2 counts as accepted, so partial replies to range requests are
        // kept. An empty reply has no second word and is refused.
        const QList<QByteArray> status = reply.left(reply.indexOf("\r\n")).split(' ');
        lastKept_ = status.size() >= 2 && status[1].startsWith('2');
        if (!lastKept_) {
            std::fprintf(stderr, "not kept: %s %s -> %s\n", call.method.constData(), call.path.constData(),
                         reply.left(reply.indexOf("\r\n")).constData());
            return std::nullopt;
        }
        // Only accepted calls advance the count, so a family's names run on without gaps:
        // friends-1, friends-2. A call that starts being refused moves the later names of its
        // family down by one.
        const QString name = QStringLiteral("%1-%2").arg(call.family).arg(++count_[call.family]);
        QByteArray seed = request;
        // The token and port belong to this run, so fixed text stands in for them. Both are in the
        // head, so the declared body length still fits.
        seed.replace(token_, "@token@");
        seed.replace("127.0.0.1:" + port, kSeedHost);
        writeSeed(QStringLiteral("dev_request"), name, seed);
        // The reply target's own steering first: a 1 MiB limit, three arrivals.
        const QByteArray steer("\x03\x03\x5a\xa5", 4);
        writeSeed(QStringLiteral("http1_reply"), name, steer + reply);
        // The count has already been raised, so 1 means the family's first kept call. Only that
        // one gets the repacked variants, which keeps the corpus small.
        if (count_[call.family] == 1) {
            writeSeed(QStringLiteral("http1_reply"), name + QStringLiteral("-gzip"), steer + reframed(reply, true, false));
            // The parity of the family name's length picks whether the chunked variant is packed
            // as well, so both mixes occur: "auth" has four letters and is packed, "teams" has
            // five and is not.
            writeSeed(QStringLiteral("http1_reply"), name + QStringLiteral("-chunked"),
                      steer + reframed(reply, call.family.size() % 2 == 0, true));
        }
        const QByteArray replyBody = reply.mid(reply.indexOf("\r\n\r\n") + 4);
        // A refused call returns before this point and leaves the previous body here, so callers
        // check lastKept() before they use lastBody().
        lastBody_ = replyBody;
        if (count_[call.family] == 1 && orvane::parseJsonIn(replyBody))
            writeSeed(QStringLiteral("json_in"), call.family, replyBody);
        // An accepted reply whose body isn't JSON also gives no value, so an empty result doesn't
        // mean refused. lastKept() tells the two apart.
        return orvane::parseJsonIn(replyBody);
    }

    // The reference shows the latest kept body, so a caller that needs it past the next call must
    // copy it.
    const QByteArray &lastBody() const { return lastBody_; }
    bool lastKept() const { return lastKept_; }
    orvane::DevServer &server() { return server_; }
    const QStringList &accids() const { return accids_; }
    QString teamId;

private:
    orvane::DevServer server_;
    QStringList accids_;
    QByteArray token_;
    QByteArray lastBody_;
    bool lastKept_ = false;
    QHash<QString, int> count_;
};

// A client of the IM service on its WebSocket, answers and pushes kept as they come.
class ImPeer
{
public:
    explicit ImPeer(const QString &url)
    {
        // Connected before the socket opens, so that no frame can arrive unrecorded.
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString &text) {
            frames.append(text.toUtf8());
        });
        socket_.open(QUrl(url));
        spinUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }

    // Sends a request and waits for its answer.
    Json call(const QString &method, const Json &params = Json::object())
    {
        // Ids start at 1 and one entry joins the sent list per id, so request n sits at index n -
        // 1. recordIm uses this to name the answers.
        const qint64 id = nextId_++;
        const QByteArray text = orvane::wireRequestText(id, method, params);
        sent.append({method, text});
        socket_.sendTextMessage(QString::fromUtf8(text));
        Json answer;
        spinUntil([&] {
            // Pushes may arrive between a request and its answer, so the whole list is searched
            // for the matching id. Nothing is removed, because recordIm later makes seeds from the
            // same frames.
            for (const QByteArray &frame : frames) {
                const auto read = orvane::parseWireFrame(frame);
                if (read && read->kind == orvane::WireFrame::Kind::Answer && read->id == id) {
                    answer = Json{{"code", read->answer.code}, {"data", read->answer.data}};
                    return true;
                }
            }
            return false;
        });
        if (answer.value("code", 0) != 200)
            std::fprintf(stderr, "IM %s answered %s\n", qPrintable(method), answer.dump().c_str());
        return answer;
    }

    QList<QByteArray> frames;
    QList<std::pair<QString, QByteArray>> sent;

private:
    // Declared after the frame list, so it is destroyed first and its handler never appends to a
    // list that is gone.
    QWebSocket socket_;
    qint64 nextId_ = 1;
};

// Builds a message with fixed contents, so that recordings differ only in what the server adds.
// Location and Custom carry an attachment whose kind matches the message type; the other types
// hold text alone.
orvane::NimMessage recordedMessage(orvane::NimMessageType type)
{
    orvane::NimMessage message;
    message.messageType = type;
    switch (type) {
    case orvane::NimMessageType::Text: message.text = QStringLiteral("周末一起吃饭吗？"); break;
    case orvane::NimMessageType::Location:
        message.text = QStringLiteral("人民广场");
        message.attachment = orvane::NimAttachment{};
        message.attachment->kind = orvane::NimAttachmentKind::Location;
        message.attachment->latitude = 31.2304;
        message.attachment->longitude = 121.4737;
        message.attachment->address = QStringLiteral("上海市黄浦区人民大道");
        break;
    case orvane::NimMessageType::Custom:
        message.text = QStringLiteral("[名片]");
        message.attachment = orvane::NimAttachment{};
        message.attachment->kind = orvane::NimAttachmentKind::Custom;
        message.attachment->raw = QStringLiteral(R"({"type":"card","data":{"accid":"peer"}})");
        break;
    default: message.text = QStringLiteral("提示"); break;
    }
    return message;
}

// Reads come before writes, so each family's first seed, the one that gets the packed and chunked
// variants, is a plain GET where it has one. With every call accepted, the moments post becomes
// moments-3. It also sets the recorder's team id, which the IM and QR recordings need.
void recordApi(Recorder &r)
{
    const QByteArray me = r.accids()[0].toUtf8();
    const QByteArray peer = r.accids()[1].toUtf8();
    const QList<ApiCall> reads = {
        {"auth", "GET", "/api/v1/auth/nim-token", nullptr},
        {"auth", "POST", "/api/v1/auth/qr-session", Json::object()},
        {"profile", "GET", "/api/v1/me/profile", nullptr},
        {"profile", "GET", "/api/v1/me/limits", nullptr},
        {"profile", "GET", "/api/v1/me/stickers", nullptr},
        {"profile", "GET", "/api/v1/users/" + peer + "/card", nullptr},
        {"friends", "GET", "/api/v1/friends", nullptr},
        {"friends", "GET", "/api/v1/friends/tags", nullptr},
        {"friends", "GET", "/api/v1/blocks", nullptr},
        {"conversations", "GET", "/api/v1/conversations", nullptr},
        {"conversations", "GET", "/api/v1/unread", nullptr},
        {"conversations", "GET", "/api/v1/messages/search?keyword=%E5%91%A8%E6%9C%AB", nullptr},
        {"hidden", "GET", "/api/v1/me/hidden-records", nullptr},
        {"teams", "GET", "/api/v1/accounts/" + me + "/joined-teams", nullptr},
        {"teams", "GET", "/api/v1/team-levels", nullptr},
        {"moments", "GET", "/api/v1/moments/timeline", nullptr},
        {"moments", "GET", "/api/v1/moments/unread", nullptr},
        {"favorites", "GET", "/api/v1/favorites", nullptr},
        {"notices", "GET", "/api/v1/notices", nullptr},
        {"radar", "GET", "/api/v1/radar/nearby?lat=31.2304&lng=121.4737", nullptr},
        {"feedback", "GET", "/api/v1/feedback/mine", nullptr},
        {"quota", "GET", "/api/v1/quota-requests", nullptr},
    };
    for (const ApiCall &call : reads) {
        const std::optional<Json> reply = r.api(call);
        if (!reply || call.family != QLatin1String("teams") || !call.path.endsWith("joined-teams"))
            continue;
        // The demo team's own routes.
        const Json &items = (*reply)["data"]["items"];
        // Without a joined team the team id stays empty, and the later steps that need one are
        // skipped.
        if (!items.is_array() || items.empty() || !items[0].contains("team_id"))
            continue;
        const QByteArray id = QByteArray::fromStdString(items[0]["team_id"].get<std::string>());
        r.teamId = QString::fromUtf8(id);
        for (const QByteArray &path : {"/api/v1/teams/" + id, "/api/v1/teams/" + id + "/pinned", "/api/v1/teams/" + id + "/history",
                                       "/api/v1/teams/" + id + "/join-applications"})
            r.api({"teams", "GET", path, nullptr});
    }
    r.api({"moments", "POST", "/api/v1/moments", Json{{"text", "今天天气不错"}, {"visibility", "public"}}});
    r.api({"favorites", "POST", "/api/v1/favorites", Json{{"type", 1}, {"data", Json{{"text", "收藏一句话"}}}}});
    r.api({"feedback", "POST", "/api/v1/feedback", Json{{"content", "建议加一个夜间模式"}, {"contact", "demo@example.com"}}});
    r.api({"events", "POST", "/api/v1/client/events", Json{{"events", Json::array({Json{{"name", "app_start"}}})}}});

    // A file up and down again, the last part by range.
    const QByteArray boundary = "----orvane-seed";
    // Each delimiter is the boundary with two more dashes before it, and the closing one has two
    // after it as well. The boundary in the Content-Type header must be the same text.
    const QByteArray multipart = "--" + boundary
                                 + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"note.txt\"\r\n"
                                   "Content-Type: text/plain\r\n\r\n周末见\r\n--"
                                 + boundary + "--\r\n";
    if (const auto uploaded = r.api({"files", "POST", "/api/v1/files", nullptr, multipart,
                                     "multipart/form-data; boundary=" + boundary})) {
        const Json &data = (*uploaded)["data"];
        for (const char *key : {"url", "path"}) {
            if (!data.is_object() || !data.contains(key) || !data[key].is_string())
                continue;
            const QUrl url(QString::fromStdString(data[key].get<std::string>()));
            // Only the path is kept, so the download goes to the development server whether the
            // reply gave a full address or a bare path. It is encoded again because it goes
            // straight into the request line.
            const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
            r.api({"files", "GET", path, nullptr});
            // The text's characters take three UTF-8 bytes each, so this range starts exactly at
            // the second one.
            r.api({"files", "GET", path, nullptr, {}, {}, {"Range: bytes=3-"}});
            break;
        }
    }

    // The sensitive-word list: its meta's envelope and the list, as the lexicon target reads them.
    const auto meta = r.api({"sensitive", "GET", "/api/v1/sensitive/words/meta", nullptr});
    // Copied, because the next kept call replaces the recorder's last body.
    const QByteArray metaBody = r.lastBody();
    r.api({"sensitive", "GET", "/api/v1/sensitive/words", nullptr});
    // The first test is about the meta reply and the second about the list. The list's own result
    // isn't tested, as a body that isn't JSON gives none.
    if (meta && r.lastKept()) {
        QByteArray words = r.lastBody().left(8192);
        // A full 8192 bytes may end inside a word, so the cut goes back to the last line end. With
        // no line end in it, nothing is left.
        if (words.size() == 8192)
            words.truncate(words.lastIndexOf('\n') + 1);
        // At most 8192, so it fits 16 bits. It is written high byte first: 8190 becomes 1f fe. The
        // meta body follows the words and runs to the end.
        const quint16 n = quint16(words.size());
        writeSeed(QStringLiteral("sensitive_lexicon"), QStringLiteral("words-and-meta"),
                  QByteArray(1, char(n >> 8)) + QByteArray(1, char(n & 0xff)) + words + metaBody);
    }

    // A release, and its manifest as the update service answers it.
    const Json manifest{{"schema", 2},
                        {"version", "1.4.2"},
                        {"url", "/updates/orvane_1.4.2_amd64.deb"},
                        {"sha256", std::string(64, 'a')},
                        {"size", 48234561},
                        {"notes", "修复了若干问题"}};
    // The release must exist before the next request asks for the latest one.
    r.server().admin(QStringLiteral("release windows stable ") + QString::fromStdString(manifest.dump()));
    r.api({"update", "GET", "/api/update/windows/stable/latest", nullptr});
    if (r.lastKept()) {
        // The range agrees with the manifest: its last byte, 48234560, is one less than the size
        // of 48234561. The text is 31 characters long, so one byte is enough for the length in
        // front of it.
        const QByteArray range = "bytes 1048576-48234560/48234561";
        writeSeed(QStringLiteral("update_manifest"), QStringLiteral("latest"),
                  QByteArray(1, char(range.size())) + range + r.lastBody());
    }
}

// Runs a session between two signed-in clients, then derives three sets of seeds from it: frames
// the client reads, requests as text, and the same requests as WebSocket bytes.
void recordIm(Recorder &r)
{
    orvane::DevServer &server = r.server();
    const QString me = r.accids()[0];
    const QString peer = r.accids()[1];
    ImPeer a(server.imLinkUrl());
    ImPeer b(server.imLinkUrl());
    orvane::NimLoginClient client;
    client.type = orvane::NimLoginClientType::Pc;
    // Both clients finish signing in before the first message, so the second is there to receive
    // pushes while the first one sends.
    for (auto [who, accid] : {std::pair{&a, me}, std::pair{&b, peer}}) {
        who->call(QStringLiteral("hello"), Json{{"version", orvane::kWireProtocolVersion}});
        who->call(QStringLiteral("login"),
                  Json{{"appKey", orvane::DevServer::kDevAppKey}, {"account", accid.toStdString()},
                       {"token", server.accounts().imToken(accid, false).toStdString()}, {"client", orvane::toWire(client)}});
        who->call(QStringLiteral("sync"));
    }
    const QString p2p = orvane::joinNimConversationId(me, orvane::NimConversationType::P2p, peer);
    const Json conversation{{"conversationId", p2p.toStdString()}};
    // Each kind sent once; the first three are then edited, recalled and deleted.
    QList<Json> sentMessages;
    for (const auto type : {orvane::NimMessageType::Text, orvane::NimMessageType::Location, orvane::NimMessageType::Custom,
                            orvane::NimMessageType::Tip}) {
        const Json answer = a.call(QStringLiteral("messages.send"),
                                   Json{{"conversationId", p2p.toStdString()}, {"message", orvane::toWire(recordedMessage(type))}});
        // The server's form of the message is kept, because the edit, recall and delete requests
        // below send it back.
        if (answer.value("code", 0) == 200)
            sentMessages.append(answer["data"]);
    }
    if (!r.teamId.isEmpty()) {
        const QString team = orvane::joinNimConversationId(me, orvane::NimConversationType::Team, r.teamId);
        a.call(QStringLiteral("messages.send"), Json{{"conversationId", team.toStdString()},
                                                     {"message", orvane::toWire(recordedMessage(orvane::NimMessageType::Text))}});
        const Json teamOf{{"teamId", r.teamId.toStdString()}, {"teamType", 1}};
        a.call(QStringLiteral("teams.cloudInfo"), teamOf);
        Json members = teamOf;
        members["accountIds"] = Json::array({me.toStdString(), peer.toStdString()});
        a.call(QStringLiteral("teams.members"), members);
        a.call(QStringLiteral("settings.teamMute"), Json{{"teamId", r.teamId.toStdString()}, {"teamType", 1}, {"muted", true}});
    }
    orvane::NimMessageListOption option;
    option.conversationId = p2p;
    option.limit = 20;
    a.call(QStringLiteral("messages.query"), Json{{"option", orvane::toWire(option)}});
    a.call(QStringLiteral("conversations.page"), Json{{"offset", 0}, {"limit", 50}});
    a.call(QStringLiteral("conversations.get"), conversation);
    a.call(QStringLiteral("conversations.totalUnread"));
    // The same conversation seen from the other side: its id is built with the two accounts
    // swapped.
    b.call(QStringLiteral("conversations.markRead"),
           Json{{"conversationId", orvane::joinNimConversationId(peer, orvane::NimConversationType::P2p, me).toStdString()}});
    a.call(QStringLiteral("conversations.stickTop"), Json{{"conversationId", p2p.toStdString()}, {"stickTop", true}});
    a.call(QStringLiteral("login.clients"));
    a.call(QStringLiteral("login.current"));
    a.call(QStringLiteral("settings.pushMobile"));
    a.call(QStringLiteral("files.uploadToken"), Json{{"name", "note.txt"}, {"scene", "im"}});
    if (sentMessages.size() >= 3) {
        a.call(QStringLiteral("messages.modify"), Json{{"message", sentMessages[0]}, {"params", {{"text", "改一下"}}}});
        a.call(QStringLiteral("messages.revoke"), Json{{"message", sentMessages[1]}});
        a.call(QStringLiteral("messages.delete"), Json{{"message", sentMessages[2]}});
    }
    // The condition never holds, so this always runs its 300 ms and collects pushes that no answer
    // waits for.
    spinUntil([] { return false; }, 300); // the last pushes

    // Every kind of frame the client reads, once each.
    QSet<QString> kinds;
    for (const ImPeer *peerOf : {&a, &b}) {
        for (const QByteArray &frame : peerOf->frames) {
            const auto read = orvane::parseWireFrame(frame);
            if (!read)
                continue;
            QString kind = read->kind == orvane::WireFrame::Kind::Push ? QStringLiteral("push-") + read->name
                                                                       : QStringLiteral("answer-%1").arg(read->id);
            // Ids count separately on each connection, so the lookup uses the peer that received
            // the frame. Answer 1 maps to the first request sent and is named answer-hello.
            if (read->kind == orvane::WireFrame::Kind::Answer && read->id <= qint64(peerOf->sent.size()))
                kind = QStringLiteral("answer-") + peerOf->sent[read->id - 1].first;
            // The kind is also the file name, so skipping repeats keeps the first frame instead of
            // letting later ones overwrite it. The first client's frames are read first and win.
            if (kinds.contains(kind))
                continue;
            kinds.insert(kind);
            writeSeed(QStringLiteral("wire_frame"), kind, frame);
        }
    }
    // The client's requests after its sign-in, as the service target's signed-in "ov1" sends
    // them to "ov2" and team "t1": one seed a method, and the whole session.
    const auto asFuzzAccounts = [&](QByteArray text) {
        text.replace(me.toUtf8(), "ov1");
        text.replace(peer.toUtf8(), "ov2");
        if (r.accids().size() > 2)
            text.replace(r.accids()[2].toUtf8(), "ov3");
        // A team id is replaced only as a whole quoted string or after the type in a conversation
        // id. A bare replacement could also change the same characters inside another value.
        if (!r.teamId.isEmpty())
            text.replace("\"" + r.teamId.toUtf8() + "\"", "\"t1\"").replace("|2|" + r.teamId.toUtf8(), "|2|t1");
        return text;
    };
    QByteArray session;
    QSet<QString> methods;
    for (const auto &[method, text] : a.sent) {
        if (method == QLatin1String("hello") || method == QLatin1String("login"))
            continue;
        // Every request goes into the session, one a line, while a seed of its own is written only
        // for a method's first use. With a team, messages.send appears five times here but has one
        // seed.
        session += asFuzzAccounts(text) + '\n';
        if (!methods.contains(method)) {
            methods.insert(method);
            writeSeed(QStringLiteral("im_service"), method, asFuzzAccounts(text));
        }
    }
    writeSeed(QStringLiteral("im_service"), QStringLiteral("session"), session);

    // The same requests as the client's WebSocket frames: masked, one key each, the longer
    // ones with a 16-bit length; the scan target's piece size first.
    QByteArray frames;
    quint32 key = 0x3c5a9e17;
    for (const auto &[method, text] : a.sent) {
        // A final text frame. The high bit of the next byte marks the payload as masked and the
        // rest holds the length: 100 bytes give e4, while 300 give fe 01 2c. The 16-bit form
        // reaches 65535 bytes, which these requests must stay under.
        frames += char(0x81);
        if (text.size() < 126) {
            frames += char(0x80 | text.size());
        } else {
            frames += char(0x80 | 126);
            frames += char(text.size() >> 8);
            frames += char(text.size() & 0xff);
        }
        // Unsigned arithmetic wraps, so the keys follow a fixed sequence: each frame has another
        // key, yet every run yields the same ones.
        key = key * 1664525u + 1013904223u;
        const char mask[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
        frames += QByteArray(mask, 4);
        // The mask starts again at its first byte in each frame, and its bytes are applied in the
        // order they were written above.
        for (qsizetype i = 0; i < text.size(); ++i)
            frames += char(text[i] ^ mask[i % 4]);
    }
    writeSeed(QStringLiteral("ws_frame_scan"), QStringLiteral("session"), QByteArray(1, char(7)) + frames);
}

// The brand's own codes, as its add-friend, join-team and sign-in screens draw them.
void recordQr(Recorder &r)
{
    writeSeed(QStringLiteral("qr_payload"), QStringLiteral("add"), orvane::ovixAddQrData(r.accids()[1]).toUtf8());
    if (!r.teamId.isEmpty())
        writeSeed(QStringLiteral("qr_payload"), QStringLiteral("join"), orvane::ovixJoinQrData(r.teamId).toUtf8());
    writeSeed(QStringLiteral("qr_payload"), QStringLiteral("sign-in"),
              orvane::ovixWebLoginQrData(QStringLiteral("qr_7f3e9b2c41d84a6e")).toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the recorder builds the server, so it is in place whenever the server reads it.
    qputenv("ORVANE_DEVSERVER_PASSWORD_COST", "minimal");
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <tests/fuzz/corpus>\n", argv[0]);
        return 2;
    }
    seedFolder = QString::fromLocal8Bit(argv[1]);
    // Created after the application object, since the sockets and the waiting loop need its event
    // processing.
    Recorder recorder;
    if (!recorder.start()) {
        std::fprintf(stderr, "the development server did not start\n");
        return 1;
    }
    // Must come first: it finds the team id, without which the other two leave out their team
    // seeds.
    recordApi(recorder);
    recordIm(recorder);
    recordQr(recorder);
    std::printf("%d seeds written under %s\n", written, qPrintable(seedFolder));
    // One stored seed is enough for success. Single refusals and failed writes show only as
    // messages on stderr.
    return written > 0 ? 0 : 1;
}
