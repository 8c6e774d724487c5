#include "im/send/nim_uploader.h"

#include "core/transport/errors.h"
#include "core/base/md5.h"
#include "imsdk_client/nim_script.h"
#include "imsdk/nim_storage_service.h"
#include "imsdk_standin/in_process_link.h"
#include "nim_session_fixture.h"
#include "run_task.h"
#include "team_sdk_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <variant>

namespace orvane::test {
namespace {

// A PNG header of the given size; enough for the pixel size to be read.
QByteArray uploaderPng(quint32 width, quint32 height, int padTo = 64)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The explicit length keeps the leading NUL bytes; built from the bare literal, the array
    // would stop at the first one and be empty. The four bytes before IHDR are the chunk length,
    // 13 in big-endian order.
    png.append(QByteArray("\0\0\0\x0dIHDR", 8));
    char be[4];
    // PNG stores its numbers in big-endian order, so the width lands at offset 16 and the height
    // at offset 20 whatever the host's byte order.
    qToBigEndian(width, be);
    png.append(be, 4);
    qToBigEndian(height, be);
    png.append(be, 4);
    // 24 bytes are written by now, so the default of 64 adds 40 zeros; a padTo below 24 adds
    // nothing and leaves the header whole.
    png.append(QByteArray(padTo - png.size(), '\0'));
    return png;
}

class NimUploaderTest : public TeamSdkTest
{
protected:
    NimUploaderTest()
    {
        signIn(QStringLiteral("ov1"));
        // A directory needs the execute bit as well as read and write on Unix, or the files inside
        // it could not be opened.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // One pass is not enough, because a resumed step may post new events for a later pass. The
    // simulated clock does not move here, so timed upload steps stay pending.
    static void settle()
    {
        for (int i = 0; i < 30; ++i)
            QCoreApplication::processEvents();
    }

    // Moves the stand-in's upload steps along until the task is done.
    template<typename T>
    void finish(Started<T> &started)
    {
        // The settle before the advance lets the upload reach its next timed wait, so that the
        // step counts for it; the one after lets it react. The bound of 20 ends the loop for an
        // upload that never finishes.
        for (int i = 0; i < 20 && !started.done(); ++i) {
            settle();
            time.advance(InProcessLink::kUploadStep);
            settle();
        }
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(started.waitDone());
    }

    // The upload's outcome: the meta, or the failure's text.
    template<typename T>
    std::variant<NimUploadMeta, QString> outcomeOf(Started<T> &started)
    {
        finish(started);
        if (!started.error())
            return *started.value();
        // Rethrowing is how the type behind an exception_ptr is found. An exception matching
        // neither handler leaves this function and fails the test.
        try {
            std::rethrow_exception(started.error());
        } catch (const StateError &e) {
            return QStringLiteral("StateError ") + e.message();
        } catch (const Failure &e) {
            return e.textForm();
        }
        return QString();
    }
    // Takes the task over and keeps it alive in a local until its outcome has been read, for calls
    // that need no look at the upload half way.
    std::variant<NimUploadMeta, QString> outcomeOf(QCoro::Task<NimUploadMeta> task)
    {
        Started<NimUploadMeta> started(std::move(task));
        return outcomeOf(started);
    }

    // Hidden files are listed too, so a leftover whose name starts with a dot would still be
    // noticed.
    QStringList tempFiles() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. The
    // file is flushed and closed when the local goes out of scope, so the caller gets the path of
    // a complete file.
    QString fileWith(const QString &name, const QByteArray &bytes)
    {
        const QString path = callerFiles.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    // Kept apart from the uploader's folder, so tempFiles counts nothing that a test wrote itself.
    QTemporaryDir callerFiles;
    // The folder is looked up through the lambda when the uploader asks for it. Members are built
    // in order and destroyed in reverse, so folder must stay declared above the uploader.
    IoNimUploader uploader{sdk, [this] { return folder.path(); }};
    QList<double> progress;
    NimUploadProgress onProgress = [this](double fraction) { progress.append(fraction); };
};

TEST_F(NimUploaderTest, AnImageUploadGivesItsMetaAndLeavesNoTemporaryFile)
{
    const QByteArray png = uploaderPng(640, 480);
    Started<NimUploadMeta> upload(uploader.upload(png, QStringLiteral("C:\\pics\\photo"), true,
                                                  QStringLiteral("msg-secret-key"), onProgress));
    // Time is not advanced yet, so the upload is caught in flight, with its key held and its file
    // on disk.
    settle();
    ASSERT_TRUE(uploader.running(QStringLiteral("msg-secret-key")));
    // One private file per upload, named without the key, for the user alone.
    const QStringList during = tempFiles();
    // Fatal, because first() below needs a non-empty list.
    ASSERT_EQ(during.size(), 1);
    EXPECT_TRUE(during.first().startsWith(QStringLiteral("orvane_up_"))) << during.first().toStdString();
    EXPECT_TRUE(during.first().endsWith(QStringLiteral(".jpg")));
    EXPECT_FALSE(during.first().contains(QStringLiteral("secret")));
    const QFile::Permissions perms = QFile::permissions(folder.filePath(during.first()));
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));

    const auto outcome = outcomeOf(upload);
    // The streamed text is evaluated only when the assertion fails, so std::get<QString> does not
    // throw while the metadata is held.
    ASSERT_TRUE(std::holds_alternative<NimUploadMeta>(outcome)) << std::get<QString>(outcome).toStdString();
    const NimUploadMeta meta = std::get<NimUploadMeta>(outcome);
    EXPECT_TRUE(meta.url.startsWith(QStringLiteral("https://")));
    // The directory part of the Windows path is dropped, and an image name without an extension
    // gets jpg.
    EXPECT_EQ(meta.name, QStringLiteral("photo"));
    EXPECT_EQ(meta.ext, QStringLiteral("jpg"));
    EXPECT_EQ(meta.size, png.size());
    EXPECT_EQ(meta.md5, md5Hex(png));
    EXPECT_EQ(meta.width, 640);
    EXPECT_EQ(meta.height, 480);
    EXPECT_EQ(meta.thumbUrl, meta.url + QStringLiteral("?imageView&thumbnail=480x480"));
    // Four upload steps report a quarter each; the second 1.0 is the closing call made on success.
    EXPECT_EQ(progress, (QList<double>{0.25, 0.5, 0.75, 1.0, 1.0}));
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_FALSE(uploader.running(QStringLiteral("msg-secret-key")));
}

TEST_F(NimUploaderTest, ExtensionsAndHashesOfAnySize)
{
    // A name without an extension gives bin for a non-image, and PNG is lowered to png. The last
    // two rows are 1 MiB exactly and one byte more, so both ways of hashing must agree with md5Hex
    // over the bytes in memory.
    const struct
    {
        QByteArray bytes;
        QString name;
        bool isImage;
        QString ext;
    } cases[] = {
        {QByteArray("notes"), "notes", false, "bin"},
        {uploaderPng(2, 3), "a.PNG", true, "png"},
        {QByteArray(1'048'576, 'a'), "exact.dat", false, "dat"}, // hashed at once
        {QByteArray(1'048'577, 'b'), "larger.dat", false, "dat"}, // hashed from the file in a worker
    };
    for (const auto &c : cases) {
        Started<NimUploadMeta> upload(uploader.upload(c.bytes, c.name, c.isImage, c.name));
        const auto outcome = outcomeOf(upload);
        ASSERT_TRUE(std::holds_alternative<NimUploadMeta>(outcome)) << c.name.toStdString();
        const NimUploadMeta meta = std::get<NimUploadMeta>(outcome);
        EXPECT_EQ(meta.ext, c.ext) << c.name.toStdString();
        EXPECT_EQ(meta.md5, md5Hex(c.bytes)) << c.name.toStdString();
        EXPECT_EQ(meta.thumbUrl.has_value(), c.isImage);
    }
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(NimUploaderTest, ProgressFollowsOnlyItsOwnTask)
{
    QString taskId;
    // Context object of the connection. It is declared after taskId and so destroyed first, which
    // cuts the connection before the captured string goes away.
    QObject listening;
    QObject::connect(&sdk.storageService(), &NimStorageService::uploadProgress, &listening,
                     [&](const QString &id, int) { taskId = id; });
    Started<NimUploadMeta> upload(uploader.upload("bytes", QStringLiteral("a.txt"), false, QStringLiteral("k"),
                                                  onProgress));
    settle();
    time.advance(InProcessLink::kUploadStep);
    settle();
    ASSERT_FALSE(taskId.isEmpty());
    ASSERT_EQ(progress, QList<double>{0.25});

    // Values above 1 are percentages, so 50 gives 0.5 and 150 is capped at 1.0, while 1 itself
    // already means complete, not 0.01. Negative values become 0.0. An event with an empty id is
    // accepted as the upload's own; one with another id causes no call. The rows copy taskId, so
    // the listener changing it later does not alter them.
    const struct
    {
        QString taskId;
        int value;
        std::optional<double> fraction;
    } events[] = {
        {taskId, 50, 0.5},   {taskId, 150, 1.0},           {taskId, 1, 1.0},  {taskId, 0, 0.0},
        {taskId, -5, 0.0},   {"upload-other", 30, std::nullopt}, {"", 60, 0.6},
    };
    for (const auto &e : events) {
        progress.clear();
        // No events are pumped before the check, so the uploader has to handle the signal directly
        // within the emit.
        Q_EMIT sdk.storageService().uploadProgress(e.taskId, e.value);
        EXPECT_EQ(progress, e.fraction ? QList<double>{*e.fraction} : QList<double>{}) << e.value;
    }
    // The listener also caught the ids emitted in the loop and was left with the empty one. The
    // upload's remaining steps set taskId to the real id again, which the emit below depends on.
    finish(upload);
    progress.clear();
    Q_EMIT sdk.storageService().uploadProgress(taskId, 40);
    EXPECT_TRUE(progress.isEmpty()) << "no events after the upload ended";
}

TEST_F(NimUploaderTest, FailuresAreRedactedAndLeaveNoTemporaryFile)
{
    // A failure that the SDK returns is reported with the operation's name, its code and its
    // description; a thrown one has only code and message. The value after token= is masked before
    // the text gets out.
    const struct
    {
        NimOp op;
        NimScriptedAnswer answer;
        QString outcome;
    } cases[] = {
        {NimOp::CreateUploadFileTask, NimScriptedAnswer::failure(500, "disk full token=abc123"),
         "StateError createUploadFileTask 失败 code=500 disk full token=[已遮蔽]"},
        {NimOp::UploadFile, NimScriptedAnswer::failure(416, "busy"), "StateError uploadFile 失败 code=416 busy"},
        {NimOp::UploadFile, NimScriptedAnswer::throwing(408, "offline"), "StateError code=408 offline"},
    };
    for (const auto &c : cases) {
        progress.clear();
        // A scripted answer serves one call: the second row needs task creation to succeed again
        // after the first row made it fail.
        sdk.script().add(c.op, c.answer);
        Started<NimUploadMeta> upload(uploader.upload(uploaderPng(4, 4), QStringLiteral("a.png"), true,
                                                      QStringLiteral("f"), onProgress));
        EXPECT_EQ(std::get<QString>(outcomeOf(upload)), c.outcome);
        EXPECT_FALSE(progress.contains(1.0)) << "a failure ends without the final call";
        EXPECT_TRUE(tempFiles().isEmpty()) << c.outcome.toStdString();
        EXPECT_FALSE(uploader.running(QStringLiteral("f")));
    }
}

TEST_F(NimUploaderTest, CancelStopsTheUploadRunningUnderTheKey)
{
    NimSessionLogCapture log;
    // Cancelling a key with no upload ends normally and sends nothing to the SDK.
    runTask(uploader.cancel(QStringLiteral("idle")));
    EXPECT_EQ(sdk.script().calls(NimOp::CancelUploadFileTask), 0);

    // Two uploads under one key: the newer holds the key, the older's end leaves it alone.
    Started<NimUploadMeta> older(uploader.upload("older", QStringLiteral("a.txt"), false, QStringLiteral("k")));
    settle();
    // Puts the older upload one step ahead, so it can end while the newer one is still running.
    time.advance(InProcessLink::kUploadStep);
    settle();
    Started<NimUploadMeta> newer(uploader.upload("newer", QStringLiteral("b.txt"), false, QStringLiteral("k")));
    finish(older);
    ASSERT_FALSE(older.error());
    EXPECT_TRUE(uploader.running(QStringLiteral("k")));
    runTask(uploader.cancel(QStringLiteral("k")));
    // The key is free as soon as the cancel returns, before the newer upload's own failure is
    // collected below.
    EXPECT_FALSE(uploader.running(QStringLiteral("k")));
    EXPECT_EQ(std::get<QString>(outcomeOf(newer)), QStringLiteral("StateError uploadFile 失败 code=499 upload cancelled"));
    EXPECT_TRUE(tempFiles().isEmpty());

    // A refused cancel is only logged.
    Started<NimUploadMeta> third(uploader.upload("third", QStringLiteral("c.txt"), false, QStringLiteral("k3")));
    settle();
    sdk.script().add(NimOp::CancelUploadFileTask, NimScriptedAnswer::failure(500, "nope"));
    runTask(uploader.cancel(QStringLiteral("k3")));
    EXPECT_TRUE(log.has(QStringLiteral("cancelUpload code=500 desc=nope")));
    // After the refused cancel the upload carries on and still succeeds.
    EXPECT_TRUE(std::holds_alternative<NimUploadMeta>(outcomeOf(third)));
}

TEST_F(NimUploaderTest, PathUploadsKeepTheCallersFile)
{
    const QByteArray bytes = uploaderPng(8, 8, 4096);
    const QString path = fileWith(QStringLiteral("photo"), bytes);
    Started<NimUploadMeta> upload(uploader.uploadFromPath(path, QStringLiteral("photo"), QStringLiteral("p"), onProgress));
    const auto outcome = outcomeOf(upload);
    ASSERT_TRUE(std::holds_alternative<NimUploadMeta>(outcome)) << std::get<QString>(outcome).toStdString();
    const NimUploadMeta meta = std::get<NimUploadMeta>(outcome);
    // Path uploads take no image flag: although the bytes are a PNG, the extension falls back to
    // bin, and there is neither a pixel size nor a thumbnail.
    EXPECT_EQ(meta.ext, QStringLiteral("bin"));
    EXPECT_EQ(meta.size, bytes.size());
    EXPECT_EQ(meta.md5, md5Hex(bytes));
    EXPECT_EQ(meta.width, std::nullopt);
    EXPECT_EQ(meta.thumbUrl, std::nullopt);
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(tempFiles().isEmpty());

    // Counted before the two refused calls and compared after them, to show that an absent or
    // empty file is turned down before any SDK task is created.
    const int tasks = sdk.script().calls(NimOp::CreateUploadFileTask);
    const QString absent = callerFiles.filePath(QStringLiteral("absent"));
    EXPECT_EQ(std::get<QString>(outcomeOf(uploader.uploadFromPath(absent, QStringLiteral("x"), QStringLiteral("p"), onProgress))),
              QStringLiteral("StateError 上传文件不存在"));
    const QString empty = fileWith(QStringLiteral("empty"), {});
    EXPECT_EQ(std::get<QString>(outcomeOf(uploader.uploadFromPath(empty, QStringLiteral("x"), QStringLiteral("p"), onProgress))),
              QStringLiteral("StateError 上传文件是空的"));
    EXPECT_EQ(sdk.script().calls(NimOp::CreateUploadFileTask), tasks);
}

TEST_F(NimUploaderTest, AFailedThumbnailRequestFallsBackToTheComputedAddress)
{
    sdk.script().add(NimOp::ImageThumbUrl, NimScriptedAnswer::throwing(500, "no thumbs"));
    Started<NimUploadMeta> upload(uploader.upload(uploaderPng(4, 4), QStringLiteral("a.gif"), true, QStringLiteral("t")));
    const auto outcome = outcomeOf(upload);
    ASSERT_TRUE(std::holds_alternative<NimUploadMeta>(outcome));
    const NimUploadMeta meta = std::get<NimUploadMeta>(outcome);
    EXPECT_EQ(meta.thumbUrl, fallbackThumbUrl(meta.url));
    // A single request was made: the failed one is not retried, and the upload itself still
    // succeeds.
    EXPECT_EQ(sdk.script().calls(NimOp::ImageThumbUrl), 1);
}

TEST(NimUploadThumbnails, QueryMarkAndImageViewAddresses)
{
    // The parameters are joined with a question mark, or with an ampersand when the address
    // already has a query. An address that already carries imageView is returned unchanged, even
    // at another size such as 200x200.
    const struct
    {
        QString url;
        QString thumb;
    } cases[] = {
        {"https://nos.example/a.png", "https://nos.example/a.png?imageView&thumbnail=480x480"},
        {"https://nos.example/a.png?x=1", "https://nos.example/a.png?x=1&imageView&thumbnail=480x480"},
        {"https://nos.example/a.png?imageView&thumbnail=200x200", "https://nos.example/a.png?imageView&thumbnail=200x200"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fallbackThumbUrl(c.url), c.thumb);
}

TEST(NimUploadThumbnails, MediaCarriesWhatItsKindHas)
{
    // Every optional field is filled, so one that is empty in the result was left out because of
    // the kind.
    NimUploadMeta meta;
    meta.url = QStringLiteral("https://nos.example/a");
    meta.name = QStringLiteral("a");
    meta.size = 10;
    meta.ext = QStringLiteral("bin");
    meta.md5 = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
    meta.width = 4;
    meta.height = 3;
    meta.thumbUrl = QStringLiteral("https://nos.example/a?imageView");
    const struct
    {
        QString kind;
        // Stands for width and height; the byte size is expected to be 10 for all four kinds.
        bool size;
        bool thumb;
        bool duration;
    } cases[] = {
        {"image", true, true, false},
        {"video", true, false, true},
        {"audio", false, false, true},
        {"file", false, false, false},
    };
    for (const auto &c : cases) {
        // The duration 7 is passed for each kind, but only video and audio keep it.
        const ChatMedia media = meta.toChatMedia(7, c.kind);
        EXPECT_EQ(media.url, meta.url);
        EXPECT_EQ(media.md5, meta.md5);
        EXPECT_EQ(media.size, 10);
        EXPECT_EQ(media.width.has_value() && media.height.has_value(), c.size) << c.kind.toStdString();
        EXPECT_EQ(media.thumbUrl.has_value(), c.thumb) << c.kind.toStdString();
        EXPECT_EQ(media.dur, c.duration ? std::optional<int>(7) : std::nullopt) << c.kind.toStdString();
    }
}

} // namespace
} // namespace orvane::test
