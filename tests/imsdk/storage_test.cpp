#include "imsdk_fixture.h"

#include "imsdk/nim_storage_service.h"
#include "imsdk_standin/standin_storage_service.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>

namespace orvane::test {
namespace {

class Storage : public ImSdkTest
{
protected:
    QString fileWith(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    NimUploadFileTask taskFor(StandInNimSdk &sdk, const QString &path)
    {
        NimUploadFileParams params;
        params.filePath = path;
        params.sceneName = nimDefaultScene();
        const auto task = runTask(sdk.storageService().createUploadFileTask(params));
        EXPECT_TRUE(task.ok()) << task.code;
        return task.data.value_or(NimUploadFileTask());
    }

    // One upload step: what is due now runs first, so that running uploads wait on their timers.
    void step()
    {
        settle();
        time.advance(StandInStorageService::kUploadStep);
        settle();
    }

    QTemporaryDir dir;
};

TEST_F(Storage, ProgressIsReportedPerTaskAndTheUrlServesTheBytes)
{
    StandInNimSdk &sdk = signedIn("ov1");
    std::map<QString, QList<int>> progress;
    QObject::connect(&sdk.storageService(), &NimStorageService::uploadProgress,
                     [&](const QString &taskId, int value) { progress[taskId].append(value); });
    const NimUploadFileTask photo = taskFor(sdk, fileWith("a.png", "PNGDATA"));
    const NimUploadFileTask notes = taskFor(sdk, fileWith("b.txt", "notes"));
    ASSERT_NE(photo.taskId, notes.taskId);

    Started<NimResult<QString>> first(sdk.storageService().uploadFile(photo));
    Started<NimResult<QString>> second(sdk.storageService().uploadFile(notes));
    for (int i = 0; i < 4; ++i)
        step();
    ASSERT_TRUE(first.waitDone() && second.waitDone());
    EXPECT_EQ(progress[photo.taskId], (QList<int>{25, 50, 75, 100}));
    EXPECT_EQ(progress[notes.taskId], (QList<int>{25, 50, 75, 100}));
    const QString url = *first.value()->data;
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://"))) << url.toStdString();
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
    image.url = QStringLiteral("https://elsewhere.example/x.png");
    EXPECT_FALSE(runTask(sdk.storageService().imageThumbUrl(image, NimSize{480, 480})).ok());
}

TEST_F(Storage, CancelStopsARunningUpload)
{
    StandInNimSdk &sdk = signedIn("ov1");
    QList<int> progress;
    QObject::connect(&sdk.storageService(), &NimStorageService::uploadProgress,
                     [&](const QString &, int value) { progress.append(value); });
    const NimUploadFileTask task = taskFor(sdk, fileWith("big.bin", QByteArray(4096, 'x')));
    Started<NimResult<QString>> upload(sdk.storageService().uploadFile(task));
    step();
    ASSERT_EQ(progress, QList<int>{25});
    ASSERT_TRUE(runTask(sdk.storageService().cancelUploadFileTask(task)).ok());
    for (int i = 0; i < 3; ++i)
        step();
    ASSERT_TRUE(upload.waitDone());
    EXPECT_EQ(upload.value()->code, nimcode::kCancelled);
    EXPECT_EQ(progress, QList<int>{25});
    EXPECT_EQ(runTask(sdk.storageService().cancelUploadFileTask(task)).code, nimcode::kNotFound);
}

TEST_F(Storage, AMissingFileGetsNoTask)
{
    StandInNimSdk &sdk = signedIn("ov1");
    NimUploadFileParams params;
    params.filePath = dir.filePath("absent.png");
    EXPECT_EQ(runTask(sdk.storageService().createUploadFileTask(params)).code, nimcode::kNotFound);
}

} // namespace
} // namespace orvane::test
