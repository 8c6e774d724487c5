/*
 * Runs a client's storage calls end to end: creating upload tasks, uploading, downloading,
 * building thumbnail addresses, cancelling, and telling its own addresses from foreign ones.
 * Source files are written to a temporary folder and turned into tasks; uploads are then started
 * without waiting and driven by step(), which moves the manual clock between two rounds of
 * settling. The cases run both in process and over the network, so exact progress values are
 * checked only in process, where timers pace the upload.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_storage_service.h"
#include "imsdk_standin/in_process_link.h"
#include "run_task.h"

#include <QFile>
#include <algorithm>
#include <QTemporaryDir>
#include <QUrl>

namespace orvane::test {
namespace {

class Storage : public ImSdkTest
{
protected:
    // The file is closed, and so flushed, when it goes out of scope, so the caller finds all the
    // bytes at the returned path. An existing file of that name is overwritten.
    QString fileWith(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A failed creation is recorded and gives a default task, so the caller never reads an empty
    // result. EXPECT is used because ASSERT cannot return from a function with a value.
    NimUploadFileTask taskFor(ClientNimSdk &sdk, const QString &path)
    {
        NimUploadFileParams params;
        params.filePath = path;
        params.sceneName = nimDefaultScene();
        const auto task = runTask(sdk.storageService().createUploadFileTask(params));
        EXPECT_TRUE(task.ok()) << task.code;
        return task.data.value_or(NimUploadFileTask());
    }

    // One upload step: what is due now runs first, so that running uploads wait on their timers.
    // Over the network the bytes move by themselves; a step only lets them.
    void step()
    {
        settle();
        time.advance(InProcessLink::kUploadStep);
        // The second round lets the uploads act on the timers that just fired, so their progress
        // is out before the step ends.
        settle();
    }
    // Progress a test can rely on over either transport: rising, ending at 100 (the
    // in-process link reports 25, 50, 75, 100).
    void expectProgress(const QList<int> &progress)
    {
        // This must be fatal, since last() may not be called on an empty list.
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        if (!overNetwork()) {
            EXPECT_EQ(progress, (QList<int>{25, 50, 75, 100}));
        }
    }

    QTemporaryDir dir;
};

TEST_P(Storage, ProgressIsReportedPerTaskAndTheUrlServesTheBytes)
{
    ClientNimSdk &sdk = signedIn("ov1");
    // Keyed by task id, so that the reports of two uploads running at once cannot be mixed up.
    std::map<QString, QList<int>> progress;
    QObject::connect(&sdk.storageService(), &NimStorageService::uploadProgress,
                     [&](const QString &taskId, int value) { progress[taskId].append(value); });
    const NimUploadFileTask photo = taskFor(sdk, fileWith("a.png", "PNGDATA"));
    const NimUploadFileTask notes = taskFor(sdk, fileWith("b.txt", "notes"));
    ASSERT_NE(photo.taskId, notes.taskId);

    Started<NimResult<QString>> first(sdk.storageService().uploadFile(photo));
    Started<NimResult<QString>> second(sdk.storageService().uploadFile(notes));
    // In process each step brings 25 more percent, so four steps take both uploads to 100. Over
    // the network they may need longer, which waitDone() allows for.
    for (int i = 0; i < 4; ++i)
        step();
    ASSERT_TRUE(first.waitDone() && second.waitDone());
    ASSERT_TRUE(first.value()->ok() && second.value()->ok());
    expectProgress(progress[photo.taskId]);
    expectProgress(progress[notes.taskId]);
    const QString url = *first.value()->data;
    EXPECT_TRUE(url.startsWith(QStringLiteral("http"))) << url.toStdString();
    EXPECT_NE(url, *second.value()->data);

    const QString copy = dir.filePath("copy.png");
    ASSERT_TRUE(runTask(sdk.storageService().downloadFile(url, copy)).ok());
    QFile downloaded(copy);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), QByteArray("PNGDATA"));

    NimAttachment image;
    image.kind = NimAttachmentKind::Image;
    image.url = url;
    EXPECT_EQ(*runTask(sdk.storageService().imageThumbUrl(image, NimSize{480, 480})).data,
              url + QStringLiteral("?imageView&thumbnail=480x480"));
    // A thumbnail address is built only for the storage's own files; the same request for a
    // foreign host fails.
    image.url = QStringLiteral("https://elsewhere.example/x.png");
    EXPECT_FALSE(runTask(sdk.storageService().imageThumbUrl(image, NimSize{480, 480})).ok());
}

TEST_P(Storage, CancelStopsARunningUpload)
{
    ClientNimSdk &sdk = signedIn("ov1");
    QList<int> progress;
    QObject::connect(&sdk.storageService(), &NimStorageService::uploadProgress,
                     [&](const QString &, int value) { progress.append(value); });
    // 4 << 20 is 4,194,304 bytes.
    const NimUploadFileTask task = taskFor(sdk, fileWith("big.bin", QByteArray(4 << 20, 'x')));
    Started<NimResult<QString>> upload(sdk.storageService().uploadFile(task));
    // In process the upload is caught after its first step; over loopback a transfer would
    // outrun the test, so it is cancelled before its bytes leave.
    if (!overNetwork()) {
        step();
        ASSERT_EQ(progress, QList<int>{25});
    }
    // In process this holds {25}; over the network it is taken before any step, and the final
    // comparison then demands that no further progress is reported at all.
    const QList<int> before = progress;
    ASSERT_TRUE(runTask(sdk.storageService().cancelUploadFileTask(task)).ok());
    // Three steps are what a still running upload would need to report 50, 75 and 100, so a cancel
    // without effect would show.
    for (int i = 0; i < 3; ++i)
        step();
    ASSERT_TRUE(upload.waitDone());
    EXPECT_EQ(upload.value()->code, nimcode::kCancelled);
    EXPECT_EQ(progress, before);
    // A cancelled task is no longer known, so a second cancel answers not found rather than ok.
    EXPECT_EQ(runTask(sdk.storageService().cancelUploadFileTask(task)).code, nimcode::kNotFound);
}

TEST_P(Storage, OnlyTheAddressesItHandsOutAreItsOwn)
{
    ClientNimSdk &sdk = signedIn("ov1");
    const NimUploadFileTask task = taskFor(sdk, fileWith("own.png", "PNGDATA"));
    Started<NimResult<QString>> upload(sdk.storageService().uploadFile(task));
    for (int i = 0; i < 4; ++i)
        step();
    ASSERT_TRUE(upload.waitDone() && upload.value()->ok());
    const QString own = *upload.value()->data;
    const QUrl parsed(own);
    // Each change is applied to a fresh copy of the parsed address, so a case differs from the
    // real one only in the part it names.
    const auto changed = [&](auto change) {
        QUrl url = parsed;
        change(url);
        return url.toString();
    };
    // Scheme, host and port must all match, while an added thumbnail query does no harm. The port
    // case uses port(80) + 1, so an address with port 5000 becomes 5001 and one without a port
    // gets 81. A bare path and an empty string are not own addresses either.
    const struct
    {
        QString url;
        bool own;
    } cases[] = {
        {own, true},
        {own + QStringLiteral("?imageView&thumbnail=120x120"), true},
        {changed([](QUrl &u) { u.setHost(QStringLiteral("elsewhere.example")); }), false},
        {changed([](QUrl &u) { u.setScheme(u.scheme() == QStringLiteral("http") ? QStringLiteral("https") : QStringLiteral("http")); }), false},
        {changed([](QUrl &u) { u.setPort(u.port(80) + 1); }), false},
        {QStringLiteral("file://") + parsed.path(), false},
        {parsed.path(), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sdk.storageService().isOwnUrl(c.url), c.own) << c.url.toStdString();
}

TEST_P(Storage, AMissingFileGetsNoTask)
{
    ClientNimSdk &sdk = signedIn("ov1");
    NimUploadFileParams params;
    params.filePath = dir.filePath("absent.png");
    // The missing file is refused when the task is created, before there is anything to upload.
    EXPECT_EQ(runTask(sdk.storageService().createUploadFileTask(params)).code, nimcode::kNotFound);
}

ORVANE_IMSDK_TRANSPORTS(Storage);

} // namespace
} // namespace orvane::test
