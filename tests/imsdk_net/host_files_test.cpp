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

    // GETs the address with the authorization given and answers the HTTP status.
    int get(const QString &url, const QByteArray &authorization)
    {
        QNetworkRequest request{QUrl(url)};
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QNetworkReply *reply = client.get(request);
        spinUntil([&] { return reply->isFinished(); }, std::chrono::seconds(60));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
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

TEST_F(NetFilesTest, UploadOverTheCapIsRefused)
{
    auto link = signedIn(QStringLiteral("alice"));
    const QByteArray token = uploadToken(*link);
    EXPECT_EQ(post("Bearer " + token, netFileBytes(kWireMaxFileBytes + 1)), 413);
    EXPECT_EQ(post("Bearer " + token, "small"), 200);
}

// Qt holds a request in memory until it is whole: one that declares more than the cap and
// keeps sending is cut off on the way, whoever sends it.
TEST_F(NetFilesTest, BodyThatKeepsComingIsCutOff)
{
    constexpr qint64 declared = 4 * kWireMaxFileBytes;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, host->port());
    ASSERT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write(QByteArrayLiteral("POST /files?name=a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ")
                 + QByteArray::number(declared) + QByteArrayLiteral("\r\n\r\n"));
    const QByteArray chunk(1 << 20, 'x');
    qint64 sent = 0;
    const bool hungUp = spinUntil(
        [&] {
            if (socket.state() != QAbstractSocket::ConnectedState)
                return true;
            if (socket.bytesToWrite() == 0 && sent < declared) {
                socket.write(chunk);
                sent += chunk.size();
            }
            return false;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(hungUp);
    EXPECT_LT(sent, declared);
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
