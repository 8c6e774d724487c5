/*
 * Exercises file uploads from the client call down to the bytes on the wire, along with the text
 * shown when a file fails its precheck. The fixture pairs a fake server with a client and collects
 * progress reports, while uploadFailure turns an expected exception into a value that can be
 * inspected. A raw server supplies replies that break off midway, and a manual clock drives the
 * time limit without real waiting.
 */
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/base/file_precheck.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"
#include "core/transport/kick_hub.h"

#include "fake_server.h"
#include "manual_time.h"
#include "raw_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

const QString kFileUploadRoute = QStringLiteral("POST /api/v1/files");

// Runs the upload and returns the CoreException it ends with. Other exception types pass through
// and fail the test. If the upload succeeds, a failure is recorded and the status is -1, which
// matches no expectation here.
CoreException uploadFailure(QCoro::Task<FileUploadResult> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreException &e) {
        return e;
    }
    ADD_FAILURE() << "the upload did not fail";
    return CoreException(-1, {});
}

class FileUpload : public ::testing::Test
{
protected:
    // Returns the client's task without being a coroutine itself, so the arguments are moved
    // straight into the call. The progress callback captures the fixture, which must outlive the
    // task.
    QCoro::Task<FileUploadResult> upload(QByteArray bytes, QString name = QStringLiteral("a.bin"),
                                         QString type = QString())
    {
        return client.uploadFile(QStringLiteral("tok"), std::move(bytes), std::move(name), std::move(type),
                                 [this](double p) { progress.append(p); });
    }

    test::FakeServer server;
    // The extra slash on the base checks that the request path still starts with a single one.
    IoCoreClient client{server.baseUrl() + QStringLiteral("/")};
    QList<double> progress;
};

TEST_F(FileUpload, SendsTheFileInSlicesWithProgressAndAByteExactBody)
{
    // One byte more than 65536, so the file needs a second slice holding a single byte.
    QByteArray file(65537, '\0');
    // The pattern repeats every 251 bytes, which does not divide 65536, so slices that were
    // swapped or repeated would change the body.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 31 % 251);
    server.on(kFileUploadRoute, FakeReply::ok(R"({"url":"/files/u1","size_bytes":12.7,"thumb_url":null,"mime":"x/y"})"));

    const FileUploadResult result = runTask(upload(file, QStringLiteral("图.png"), QStringLiteral("image/png")));
    // The size comes from the reply, cut from 12.7 to 12, and not from the 65537 bytes sent. The
    // additional members do not disturb the reading.
    EXPECT_EQ(result, (FileUploadResult{QStringLiteral("/files/u1"), 12}));
    // Progress is bytes sent over the file size, reported after each slice: 65536/65537, then
    // 65537/65537.
    EXPECT_EQ(progress, (QList<double>{65536.0 / 65537.0, 1.0}));

    const test::RecordedRequest &sent = server.last();
    EXPECT_EQ(sent.rawPath, QStringLiteral("/api/v1/files"));
    EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(sent.header("accept"), QByteArray("application/json"));
    const QByteArray type = sent.header("content-type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=----AppBoundary")) << type.constData();
    // The boundary differs between uploads, so the expected body is built from the one in the
    // request.
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    // Skips the 15 characters of "----AppBoundary". toLongLong gives 0 for text that is not a
    // number, so the rest must be purely numeric.
    EXPECT_GT(boundary.mid(15).toLongLong(), 0); // the time in microseconds
    const QByteArray expected = "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"file\"; filename=\"" + QStringLiteral("图.png").toUtf8() + "\"\r\n"
        + "Content-Type: image/png\r\n\r\n" + file + "\r\n--" + boundary + "--\r\n";
    // The length covers the multipart framing as well as the file; counting only the file would
    // cut the body short.
    EXPECT_EQ(sent.header("content-length"), QByteArray::number(expected.size()));
    EXPECT_TRUE(sent.body == expected);
}

TEST_F(FileUpload, CleansTheFileNameAndDefaultsTheContentType)
{
    server.on(kFileUploadRoute, FakeReply::ok(R"({"url":"u"})"));
    // The quote, line feed and carriage return each become "_". Left as they are, they would end
    // the quoted name or the header line early.
    const FileUploadResult result = runTask(upload("abc", QStringLiteral("a\"b\nc\r.txt")));
    EXPECT_EQ(result.sizeBytes, 3); // no "size_bytes": the bytes sent
    const QByteArray body = server.last().body;
    EXPECT_TRUE(body.contains("; filename=\"a_b_c_.txt\"\r\nContent-Type: application/octet-stream\r\n\r\nabc\r\n"))
        << body.constData();
    EXPECT_EQ(progress, QList<double>{1.0});
}

TEST_F(FileUpload, EmptyFileReportsNoProgressAndNoDataGivesAnEmptyUrl)
{
    server.on(kFileUploadRoute, FakeReply::ok());
    const FileUploadResult result = runTask(upload(QByteArray()));
    // Without data in the reply the url is empty and the size falls back to the bytes sent, here
    // 0. No slice goes out, so no progress is reported.
    EXPECT_EQ(result, (FileUploadResult{QString(), 0}));
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(FileUpload, FailuresAreCoreExceptions)
{
    server.on(kFileUploadRoute, FakeReply::ok(R"({"url":5})"));
    CoreException wrongType = uploadFailure(upload("x"));
    EXPECT_EQ(wrongType.status(), 0);
    // A member of the wrong type is reported by name, which tells a malformed reply apart from a
    // failed connection.
    EXPECT_TRUE(wrongType.message().contains(QStringLiteral("\"url\""))) << wrongType.message().toStdString();

    server.on(kFileUploadRoute, FakeReply::ok(R"({"size_bytes":"9"})"));
    EXPECT_EQ(uploadFailure(upload("x")).status(), 0);

    int kicks = 0;
    // KickHub is shared by the whole process and the lambda refers to a local counter, so the
    // connection is cut before the test ends.
    const auto connection = QObject::connect(&KickHub::instance(), &KickHub::noticed, [&kicks] { ++kicks; });
    server.on(kFileUploadRoute, FakeReply::json(401, R"({"code":"SESSION_REPLACED","msg":"已在别处登录"})"));
    const CoreException replaced = uploadFailure(upload("x"));
    QObject::disconnect(connection);
    EXPECT_EQ(replaced.status(), 401);
    EXPECT_EQ(replaced.message(), QStringLiteral("已在别处登录"));
    EXPECT_EQ(kicks, 1);

    server.on(kFileUploadRoute, FakeReply::close());
    const CoreException dropped = uploadFailure(upload("x"));
    EXPECT_EQ(dropped.status(), 0);
    EXPECT_EQ(dropped.cause(), CoreException::Cause::Transport);
    // A connection closed without a reply is presented as the general network text, not as the
    // transport's own message.
    EXPECT_EQ(presentError(dropped), kNetworkUnavailableText);
}

TEST_F(FileUpload, ATokenThatWouldSplitTheRequestIsNeverSent)
{
    server.on(kFileUploadRoute, FakeReply::ok(R"({"url":"u"})"));
    const CoreException e = uploadFailure(client.uploadFile(QStringLiteral("t\r\nX-Injected: yes"), "x",
                                                            QStringLiteral("a"), {}, {}));
    EXPECT_EQ(e.status(), 0);
    // The route is ready to answer, so an empty request list shows that the token was refused
    // before sending.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(FileUploadReply, AReplyCutShortIsATransportFailure)
{
    const QByteArray whole = R"({"code":0,"data":{"url":"https://files.example/a","size":1}})";
    // Announces 300 bytes but delivers 22, which also leaves the JSON incomplete.
    const QByteArray replies[] = {
        test::RawServer::reply("HTTP/1.1 200 OK", {"Content-Length: 300"}, R"({"code":0,"data":{"url)"),
        // A whole envelope whose last chunk never came.
        test::RawServer::reply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"},
                               QByteArray::number(whole.size(), 16) + "\r\n" + whole + "\r\n"),
    };
    for (const QByteArray &raw : replies) {
        test::RawServer server;
        server.answer(raw);
        IoCoreClient client(server.baseUrl());
        // Repeated because the data and the closing of the connection may be noticed in a
        // different order from run to run; the result must not depend on that.
        for (int run = 0; run < 50; ++run) {
            const CoreException e =
                uploadFailure(client.uploadFile(QStringLiteral("t"), "x", QStringLiteral("a"), {}, {}));
            EXPECT_EQ(e.status(), 0);
            EXPECT_EQ(e.cause(), CoreException::Cause::Transport) << e.message().toStdString();
        }
    }
}

TEST(FileUploadLimit, AnUnansweredUploadEndsOnTheInjectedTimers)
{
    test::FakeServer server;
    test::ManualTime time;
    IoCoreClient client(server.baseUrl(), time);
    server.on(kFileUploadRoute, FakeReply::never());
    test::Started<FileUploadResult> started(client.uploadFile(QStringLiteral("t"), "x", QStringLiteral("a"), {}, {}));
    time.advance(std::chrono::seconds(10)); // spent connecting: Qt has not had a turn yet
    // Once the request is out, the reply head has 120 s of its own.
    ASSERT_TRUE(test::spinUntil([&] {
        // The request count alone could be reached before the client has started its timer, so the
        // due time is checked too. A full 120 s also shows that the 10 s spent earlier are not
        // deducted.
        return server.count(QStringLiteral("POST /api/v1/files")) == 1 && time.nextDueIn() == std::chrono::seconds(120);
    }));
    // Stops 1 ms short of the limit; the next 2 ms bring the total to 120,001 ms and pass it.
    time.advance(std::chrono::milliseconds(119'999));
    EXPECT_FALSE(started.done());
    time.advance(std::chrono::milliseconds(2));
    ASSERT_TRUE(started.waitDone());
    // Checked first because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(started.error());
    try {
        std::rethrow_exception(started.error());
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(e.cause(), CoreException::Cause::Timeout);
        EXPECT_EQ(e.message(), QStringLiteral("core 无响应"));
        EXPECT_TRUE(coreFailureWorthRetry(e));
    }
}

// A missing or blank message, or one that trims to "文件过大", is replaced by the text that names the
// limit; other messages are shown unchanged. Holding exception pointers lets one table mix
// exception types.
TEST(FilePrecheckMessage, Table)
{
    const struct
    {
        std::exception_ptr failure;
        const char *expected;
    } cases[] = {
        {std::make_exception_ptr(HostChannelException(QStringLiteral("E"), std::nullopt)), "文件过大（>100MB）"},
        {std::make_exception_ptr(HostChannelException(QStringLiteral("E"), QStringLiteral(" 文件过大 "))),
         "文件过大（>100MB）"},
        {std::make_exception_ptr(HostChannelException(QStringLiteral("E"), QStringLiteral("无法读取"))), "无法读取"},
        {std::make_exception_ptr(CoreException(413, QStringLiteral("文件过大"))), "文件过大（>100MB）"},
        {std::make_exception_ptr(CoreException(0, QStringLiteral("core 无响应"))), "core 无响应"},
        {std::make_exception_ptr(CoreException(500, QStringLiteral(" "))), "文件过大（>100MB）"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filePrecheckMessage(c.failure).toStdString(), c.expected);
}

} // namespace
} // namespace orvane
