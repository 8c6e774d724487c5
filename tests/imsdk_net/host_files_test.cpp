// Files over HTTP: uploads through a link with their token, downloads of what was stored,
// and the host's refusals.
#include "core/base/json_in.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_files.h"
#include "imsdk_wire/wire_frame.h"
#include "net_fixture.h"
#include "run_task.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace orvane::test {

namespace {

class NetFilesTest : public NetTest
{
protected:
    // Posts the body to the host's upload address and answers the HTTP status.
    int post(const QByteArray &authorization, const QByteArray &body)
    {
        QUrl url(host->baseUrl() + QStringLiteral("/files"));
        url.setQuery(QStringLiteral("name=a.bin&scene=test"));
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QNetworkReply *reply = client.post(request, body);
        spinUntil([&] { return reply->isFinished(); }, std::chrono::seconds(60));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

    struct Fetched
    {
        int status = 0;
        QByteArray body;
        QByteArray contentRange;
        QByteArray acceptRanges;
    };

    // GETs the address with the authorization and "Range" header given.
    Fetched fetch(const QString &url, const QByteArray &authorization, const QByteArray &range = {})
    {
        QNetworkRequest request{QUrl(url)};
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = client.get(request);
        spinUntil([&] { return reply->isFinished(); }, std::chrono::seconds(60));
        Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                        reply->rawHeader("Content-Range"), reply->rawHeader("Accept-Ranges")};
        reply->deleteLater();
        return fetched;
    }

    // GETs the address with the authorization given and answers the HTTP status.
    int get(const QString &url, const QByteArray &authorization) { return fetch(url, authorization).status; }

    // The status line and head of a GET written byte for byte (a client would merge headers).
    QByteArray rawHead(const QString &url, const QByteArray &extraHeaders)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, host->port());
        socket.write("GET " + QUrl(url).path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:"
                     + QByteArray::number(host->port()) + "\r\n" + extraHeaders + "\r\n");
        QByteArray received;
        spinUntil([&] {
            received += socket.readAll();
            return received.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        return received.left(received.indexOf("\r\n\r\n"));
    }

    QByteArray uploadToken(WebSocketServiceLink &link)
    {
        const WireAnswer grant = call(link, QStringLiteral("files.uploadToken"));
        EXPECT_TRUE(grant.ok()) << grant.code;
        return grant.ok() ? jsonText(grant.data["token"]).toUtf8() : QByteArray();
    }

    QNetworkAccessManager client;
};

QByteArray netFileBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xff);
    return bytes;
}

TEST_F(NetFilesTest, UploadReportsProgressAndDownloadGivesTheBytesBack)
{
    auto link = signedIn(QStringLiteral("alice"));
    const QByteArray bytes = netFileBytes(3 * 1024 * 1024);
    const QString name = QStringLiteral("照片 a&b=c+d%e#f.png");
    auto control = std::make_shared<LinkUpload>();
    QList<int> percents;
    control->progress = [&](int percent) { percents.append(percent); };

    const NimResult<QString> uploaded = runTask(link->upload(bytes, name, QStringLiteral("nim_default_im"), control));
    ASSERT_TRUE(uploaded.ok()) << uploaded.code << " " << uploaded.desc.value_or(QString()).toStdString();
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    const ServiceFiles::File *stored = service->files().find(*uploaded.data);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name, name);
    EXPECT_TRUE(uploaded.data->startsWith(host->baseUrl() + QLatin1Char('/')));

    const NimResult<QByteArray> downloaded = runTask(link->download(*uploaded.data));
    ASSERT_TRUE(downloaded.ok()) << downloaded.code;
    EXPECT_EQ(*downloaded.data, bytes);

    const WireAnswer thumb = call(*link, QStringLiteral("files.thumbUrl"),
                                  Json{{"url", utf8(*uploaded.data)}, {"width", 120}, {"height", 90}});
    ASSERT_TRUE(thumb.ok()) << thumb.code;
    const NimResult<QByteArray> thumbBytes = runTask(link->download(jsonText(thumb.data)));
    ASSERT_TRUE(thumbBytes.ok()) << thumbBytes.code;
    EXPECT_EQ(*thumbBytes.data, bytes);

    EXPECT_EQ(runTask(link->download(host->baseUrl() + QStringLiteral("/nim_default_im/999/none"))).code, 404);
    // Counting finds nothing.
    const QString counted = host->baseUrl() + QStringLiteral("/nim_default_im/1/") + QUrl::toPercentEncoding(name);
    EXPECT_EQ(runTask(link->download(counted)).code, 404);

    // A scene with the address's own delimiters still gives an address of its own that resolves.
    const NimResult<QString> odd = runTask(link->upload("odd", QStringLiteral("a.png"), QStringLiteral("x/y:z"), nullptr));
    ASSERT_TRUE(odd.ok()) << odd.code;
    EXPECT_NE(*odd.data, *uploaded.data);
    const NimResult<QByteArray> oddBytes = runTask(link->download(*odd.data));
    ASSERT_TRUE(oddBytes.ok()) << oddBytes.code << " " << odd.data->toStdString();
    EXPECT_EQ(*oddBytes.data, QByteArray("odd"));
}

// A picture sent in a one-to-one chat goes to the two of them, and to nobody else: not to a
// request without a session's token, not to a third account's session.
TEST_F(NetFilesTest, ASentFileGoesOnlyToTheConversationsSignedInParticipants)
{
    service->accounts().add(QStringLiteral("carol"), QStringLiteral("tok-carol"));
    auto alice = signedIn(QStringLiteral("alice"));
    auto bob = signedIn(QStringLiteral("bob"));
    auto carol = signedIn(QStringLiteral("carol"));
    const NimResult<QString> uploaded =
        runTask(alice->upload("picture", QStringLiteral("p.png"), QStringLiteral("nim_default_im"), nullptr));
    ASSERT_TRUE(uploaded.ok()) << uploaded.code;
    NimMessage image;
    image.messageType = NimMessageType::Image;
    image.attachment = NimAttachment{};
    image.attachment->kind = NimAttachmentKind::Image;
    image.attachment->url = *uploaded.data;
    const QString chat =
        joinNimConversationId(QStringLiteral("alice"), NimConversationType::P2p, QStringLiteral("bob"));
    ASSERT_TRUE(service->messages().send(QStringLiteral("alice"), {}, chat, image).ok());
    const QString thumb = *uploaded.data + QStringLiteral("?imageView&thumbnail=120x90");

    for (const QString &url : {*uploaded.data, thumb}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(get(url, {}), 401);
        EXPECT_EQ(get(url, "Bearer not-a-token"), 401);
        EXPECT_EQ(get(url, "Basic YWxpY2U6dG9rLWFsaWNl"), 401);
        EXPECT_EQ(get(url, "Bearer " + uploadToken(*carol)), 404);
        EXPECT_EQ(get(url, "Bearer " + uploadToken(*bob)), 200);
        EXPECT_EQ(runTask(carol->download(url)).code, 404);
        for (WebSocketServiceLink *participant : {alice.get(), bob.get()}) {
            const NimResult<QByteArray> fetched = runTask(participant->download(url));
            ASSERT_TRUE(fetched.ok()) << fetched.code;
            EXPECT_EQ(*fetched.data, QByteArray("picture"));
        }
    }
}

TEST_F(NetFilesTest, AbortedUploadAnswersCancelled)
{
    auto link = signedIn(QStringLiteral("alice"));
    auto control = std::make_shared<LinkUpload>();
    control->progress = [control](int) {
        if (control->abort)
            control->abort();
    };
    const NimResult<QString> uploaded = runTask(link->upload(netFileBytes(8 * 1024 * 1024), QStringLiteral("big.bin"),
                                                             QStringLiteral("nim_default_im"), control));
    control->progress = nullptr;
    EXPECT_EQ(uploaded.code, nimcode::kCancelled);
}

TEST_F(NetFilesTest, UploadWithoutTheSessionsTokenIsRefused)
{
    struct Case
    {
        const char *name;
        QByteArray authorization;
    };
    for (const Case &c : {Case{"no token", QByteArray()}, Case{"unknown token", "Bearer not-a-token"},
                          Case{"not a bearer", "Basic YWxpY2U6dG9r"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(c.authorization, "bytes"), 401);
    }
}

// A stored file answers one byte range (a player seeking in a video, a download resuming),
// with the same account rules as a whole download.
TEST_F(NetFilesTest, StoredFileAnswersOneByteRange)
{
    service->accounts().add(QStringLiteral("carol"), QStringLiteral("tok-carol"));
    auto alice = signedIn(QStringLiteral("alice"));
    auto bob = signedIn(QStringLiteral("bob"));
    auto carol = signedIn(QStringLiteral("carol"));
    const QByteArray bytes = netFileBytes(100'000);
    const NimResult<QString> uploaded =
        runTask(alice->upload(bytes, QStringLiteral("clip.mp4"), QStringLiteral("nim_default_im"), nullptr));
    ASSERT_TRUE(uploaded.ok()) << uploaded.code;
    const QString url = *uploaded.data;
    NimMessage video;
    video.messageType = NimMessageType::Video;
    video.attachment = NimAttachment{};
    video.attachment->kind = NimAttachmentKind::Video;
    video.attachment->url = url;
    const QString chat =
        joinNimConversationId(QStringLiteral("alice"), NimConversationType::P2p, QStringLiteral("bob"));
    ASSERT_TRUE(service->messages().send(QStringLiteral("alice"), {}, chat, video).ok());
    // The receiver seeks in what it was sent.
    const QByteArray bearer = "Bearer " + uploadToken(*bob);

    struct Case
    {
        const char *range;
        int status;
        qsizetype first; // of the bytes sent
        qsizetype length;
        QByteArray contentRange;
    };
    const Case cases[] = {
        {"", 200, 0, 100'000, {}},
        {"bytes=0-99", 206, 0, 100, "bytes 0-99/100000"},               // the first bytes
        {"bytes=99000-", 206, 99'000, 1'000, "bytes 99000-99999/100000"}, // open-ended
        {"bytes=-500", 206, 99'500, 500, "bytes 99500-99999/100000"},     // the last bytes
        {"bytes=50000-1000000", 206, 50'000, 50'000, "bytes 50000-99999/100000"},
        {"bytes=100000-", 416, 0, 0, "bytes */100000"}, // past the end
        {"bytes=-0", 416, 0, 0, "bytes */100000"},
        {"bytes=0-9,20-29", 200, 0, 100'000, {}}, // several ranges: the whole file
        {"bytes=abc", 200, 0, 100'000, {}},       // malformed: the whole file
        {"bytes=20-10", 200, 0, 100'000, {}},
        {"items=0-9", 200, 0, 100'000, {}},
    };
    // One client for all: a wrong length on any answer would garble the ones behind it on
    // the kept connection.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        const Fetched fetched = fetch(url, bearer, c.range);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.contentRange, c.contentRange);
        EXPECT_EQ(fetched.acceptRanges, "bytes");
        EXPECT_EQ(fetched.body, bytes.mid(c.first, c.length));
    }

    // Two "Range" headers are not one range.
    const QByteArray head = rawHead(url, "Authorization: " + bearer + "\r\nRange: bytes=0-9\r\nRange: bytes=10-19\r\n");
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 ")) << head.constData();
    EXPECT_FALSE(head.toLower().contains("content-range")) << head.constData();

    // A range changes nothing about who gets the file: not a third account, not a request
    // without a token.
    const QByteArray outsider = "Bearer " + uploadToken(*carol);
    for (const char *range : {"bytes=0-99", "bytes=100000-", "bytes=-0"}) {
        SCOPED_TRACE(range);
        EXPECT_EQ(fetch(url, outsider, range).status, 404);
        EXPECT_EQ(fetch(url, {}, range).status, 401);
    }
}

// The cap is the host's: a body over it is refused, one at it is kept (a small cap stands in
// for the real one, which would move 100 MiB).
TEST_F(NetFilesTest, UploadOverTheCapIsRefused)
{
    constexpr qint64 cap = 256 * 1024;
    startHost(0, cap);
    auto link = signedIn(QStringLiteral("alice"));
    const QByteArray token = uploadToken(*link);
    EXPECT_EQ(post("Bearer " + token, netFileBytes(cap + 1)), 413);
    EXPECT_EQ(post("Bearer " + token, netFileBytes(cap)), 200);
    EXPECT_EQ(post("Bearer " + token, "small"), 200);
    // The link reports the host's refusal as such.
    const NimResult<QString> refused =
        runTask(link->upload(netFileBytes(cap + 1), QStringLiteral("v.mp4"), QStringLiteral("nim_default_im"), nullptr));
    EXPECT_EQ(refused.code, 413);
}

// Qt holds a request in memory until it is whole: one that declares more than the cap is
// refused as soon as its head is in, and one whose chunked body keeps coming is cut off on the
// way, whoever sends it.
TEST_F(NetFilesTest, BodyThatKeepsComingIsCutOff)
{
    constexpr qint64 cap = qint64(1) << 20;
    startHost(0, cap);
    // Far more than the cap and its head room plus what the kernel buffers on loopback.
    constexpr qint64 declared = 64 * cap;
    const QByteArray chunk(1 << 20, 'x');
    const QByteArray framedChunk = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    struct Case
    {
        const char *name;
        QByteArray framing;
        QByteArray piece;
        bool refusedAtTheHead;
    };
    const Case cases[] = {
        {"declared", "Content-Length: " + QByteArray::number(declared) + "\r\n", chunk, true},
        {"chunked", "Transfer-Encoding: chunked\r\n", framedChunk, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, host->port());
        ASSERT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        QByteArray answer;
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
        socket.write("POST /files?name=a HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.framing + "\r\n");
        qint64 sent = 0;
        const bool hungUp = spinUntil(
            [&] {
                if (socket.state() != QAbstractSocket::ConnectedState)
                    return true;
                // The declared body is never sent: the head alone is answered.
                if (!c.refusedAtTheHead && socket.bytesToWrite() == 0 && sent < declared) {
                    socket.write(c.piece);
                    sent += c.piece.size();
                }
                return false;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(hungUp);
        EXPECT_LT(sent, declared);
        if (c.refusedAtTheHead)
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.left(40).toStdString();
        else
            EXPECT_GT(sent, cap); // not before the cap
    }
}

TEST_F(NetFilesTest, DiscoveryNamesTheWebSocketAddress)
{
    QNetworkRequest request(QUrl(host->baseUrl() + QStringLiteral("/lbs/webconf.jsp")));
    QNetworkReply *reply = client.get(request);
    ASSERT_TRUE(spinUntil([&] { return reply->isFinished(); }));
    const std::optional<Json> answer = parseJsonIn(reply->readAll());
    reply->deleteLater();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (Json{{"link", Json::array({utf8(host->imUrl())})}}));
}

} // namespace

} // namespace orvane::test
