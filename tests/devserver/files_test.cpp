/*
 * Drives the upload and download of files against the development server, from a signed-in
 * account's bytes to the public address they come back from. A round trip uploads through the
 * client, then reads the returned URL without a session token, so it checks what was stored and
 * not just the upload's answer. Refusals arrive as CoreException from the client, or as a plain
 * status from raw() where the body has to be malformed.
 */
#include "dev_fixture.h"

#include "core/transport/core_exception.h"
#include "core/transport/public_download.h"
#include "run_task.h"

namespace orvane::test {
namespace {

using FileRoutes = DevServerTest;

TEST_F(FileRoutes, UploadedFileIsServedPubliclyByItsAddress)
{
    const SessionInfo session = signedInAccount(QStringLiteral("files@example.com"));
    QByteArray bytes(70000, Qt::Uninitialized);
    // 7 shares no factor with 256, so the values run through all 256 bytes before repeating: i =
    // 38 gives 266, which is LF (10), and i = 75 gives 525, which is CR (13).
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7); // every byte value, CR and LF included
    const FileUploadResult uploaded = runTask(client->uploadFile(session.token, bytes, QStringLiteral("截图 \"1\".png"),
                                                                 QStringLiteral("image/png"), {}));
    EXPECT_EQ(uploaded.sizeBytes, bytes.size());
    ASSERT_TRUE(uploaded.url.startsWith(server->apiBase() + QStringLiteral("/files/")));

    PublicDownloadOptions options;
    options.timers = &time;
    EXPECT_EQ(runTask(readPublicBytes(uploaded.url, options)), bytes);

    // An address nobody was given finds nothing.
    try {
        runTask(readPublicBytes(server->apiBase() + QStringLiteral("/files/unknownfileid"), options));
        // Reached only if nothing was thrown; without it a served file would pass the test.
        ADD_FAILURE() << "an unknown file was served";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 404);
    }
}

TEST_F(FileRoutes, EmptyFileIsKept)
{
    const SessionInfo session = signedInAccount(QStringLiteral("empty@example.com"));
    const FileUploadResult uploaded = runTask(client->uploadFile(session.token, QByteArray(), QStringLiteral("a.txt"), QString(), {}));
    EXPECT_EQ(uploaded.sizeBytes, 0);
    PublicDownloadOptions options;
    options.timers = &time;
    EXPECT_TRUE(runTask(readPublicBytes(uploaded.url, options)).isEmpty());
}

TEST_F(FileRoutes, UploadNeedsASessionAndAFilePart)
{
    try {
        runTask(client->uploadFile(QStringLiteral("not-a-token"), QByteArray("x"), QStringLiteral("a.txt"), QString(), {}));
        ADD_FAILURE() << "an upload without a session was kept";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 401);
    }
    const SessionInfo session = signedInAccount(QStringLiteral("parts@example.com"));
    // A complete multipart body whose only part is named "other" instead of "file".
    const QByteArray wrongField = "--B\r\nContent-Disposition: form-data; name=\"other\"; filename=\"a\"\r\n\r\nx\r\n--B--\r\n";
    EXPECT_EQ(raw("POST", QStringLiteral("/api/v1/files"), wrongField, "multipart/form-data; boundary=B", session.token).status, 400);
    EXPECT_EQ(raw("POST", QStringLiteral("/api/v1/files"), "{}", "application/json", session.token).status, 400);
    // The part is named correctly, but the closing "--B--" never comes.
    const QByteArray cutShort = "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n\r\nxyz";
    EXPECT_EQ(raw("POST", QStringLiteral("/api/v1/files"), cutShort, "multipart/form-data; boundary=B", session.token).status, 400);
}

TEST_F(FileRoutes, FileOverTheCapIsRefused)
{
    const SessionInfo session = signedInAccount(QStringLiteral("big@example.com"));
    // One byte over the cap: 52,428,801 bytes.
    try {
        // 50 MiB through the loopback takes seconds on a loaded machine, more under the sanitizers.
        runTask(client->uploadFile(session.token, QByteArray(50 * 1024 * 1024 + 1, 'x'), QStringLiteral("big.bin"),
                                   QString(), {}),
                std::chrono::seconds(90));
        ADD_FAILURE() << "a file over 50 MiB was kept";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 413);
        EXPECT_EQ(e.message(), QStringLiteral("文件过大"));
    }
}

} // namespace
} // namespace orvane::test
