// The outgoing media road of the chat page against the loopback product server and the
// in-process IM service: uploads really run (on the test's clock), so they can be stalled,
// cancelled and failed where a user would.
#include "chat_page_fixture.h"

#include "chat/chat_message_menu.h"
#include "chat/chat_run_services.h"
#include "chat/rows/chat_audio_playback.h"
#include "chat/rows/chat_row_item.h"
#include "core/transport/errors.h"
#include "core/base/json_in.h"
#include "im/send/nim_uploader.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "imsdk/nim_init_options.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_standin/in_process_link.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "media/files/chat_file_cache.h"
#include "media/av/voice_recorder.h"
#include "media/media_limits.h"
#include "media/pictures_folder/photo_library.h"
#include "media/voice/voice_file_player.h"
#include "media/video/video_transcoder.h"
#include "run_task.h"
#include "scripted_file_dialogs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QElapsedTimer>
#include <functional>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

namespace orvane::test {
namespace {

// Used both to answer the post and to count it, so a count of 0 means that no message reached the
// product server.
const QString kMediaPostRoute = QStringLiteral("POST /api/v1/conversations/7/messages");
// The service and the session are both set up with this one key.
const QString kMediaAppKey = QStringLiteral("app-key-media");

// The IM storage uploader of the program, watched: which road each upload took and with which
// bytes, and where the test may fail an upload or act once it is done.
class WatchedUploader final : public NimUploader
{
public:
    // The folder is copied into the callback, so the uploader does not depend on the string it was
    // built from.
    WatchedUploader(NimSdk &sdk, QString folder) : inner(sdk, [folder] { return folder; }) {}

    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool isImage, QString key,
                                      NimUploadProgress onProgress) override
    {
        // Noted before the upload begins, so that a failed or cancelled upload is listed as well.
        roads.append(QStringLiteral("bytes"));
        sentBytes.append(bytes);
        auto run = inner.upload(bytes, fileName, isImage, key, onProgress);
        NimUploadMeta meta = co_await run;
        // The failure comes after the inner upload has run to its end, so the bubble has shown its
        // progress by then. A failing upload does not reach afterUpload.
        if (failUploads)
            throw StateError(QStringLiteral("上传失败"));
        if (afterUpload)
            afterUpload(key);
        co_return meta;
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString path, QString fileName, QString key,
                                              NimUploadProgress onProgress) override
    {
        // This road adds nothing to sentBytes and does not look at failUploads, so the size of
        // sentBytes counts the uploads made from memory alone.
        roads.append(QStringLiteral("path"));
        auto run = inner.uploadFromPath(path, fileName, key, onProgress);
        NimUploadMeta meta = co_await run;
        // Runs before the result goes back to the sender: the upload is complete, but the message
        // has not been posted yet.
        if (afterUpload)
            afterUpload(key);
        co_return meta;
    }
    QCoro::Task<void> cancel(QString key) override { return inner.cancel(std::move(key)); }

    // Open to the tests, which ask it whether an upload with a given key is running and thereby
    // know that a cancel or a switch hits a live upload.
    IoNimUploader inner;
    QStringList roads;
    QList<QByteArray> sentBytes;
    bool failUploads = false;
    std::function<void(const QString &)> afterUpload;
};

QByteArray mediaPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    // White dots on the plain ground, one in every seventh column, keep the picture from being a
    // single flat colour.
    for (int x = 0; x < width; x += 7)
        image.setPixelColor(x, x % height, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG header naming a small picture, padded with zeros to the size given.
QByteArray paddedPng(qsizetype size)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length is given because the literal begins with zero bytes, at which a plain C string
    // would end.
    png.append(QByteArray("\0\0\0\x0dIHDR", 8));
    char be[4];
    // The PNG format stores width and height with the high byte first; the same four bytes serve
    // for both, giving 64 by 64.
    qToBigEndian(quint32(64), be);
    png.append(be, 4);
    png.append(be, 4);
    // The header takes 8 + 8 + 4 + 4 = 24 bytes and zeros fill the rest, so the result is exactly
    // the size asked for when that is at least 24.
    png.append(QByteArray(size - png.size(), '\0'));
    return png;
}

// Answers a post as the product server would after storing the message. The client id and the kind
// are echoed from the request, which lets the page match the answer to its bubble; a body that
// does not parse gives empty strings. The server id is derived from the record id, so 41 becomes
// "4100".
FakeReply storedMedia(const RecordedRequest &request, qint64 id)
{
    const std::optional<Json> body = parseJsonIn(request.body);
    Json reply = Json::object();
    reply["id"] = id;
    reply["client_msg_id"] = body ? body->value("client_msg_id", Json("")) : Json("");
    reply["sender_accid"] = "ov1";
    reply["body"] = "";
    reply["sent_at"] = "2024-03-07T08:01:00Z";
    reply["status"] = "sent";
    reply["kind"] = body ? body->value("kind", Json("")) : Json("");
    reply["server_msg_id"] = std::to_string(id * 100);
    return FakeReply::ok(QByteArray::fromStdString(reply.dump()));
}

// A photo library of pictures held in memory, by id; ids it does not hold fail as a native
// side does.
class HeldPhotoLibrary final : public PhotoLibrary
{
public:
    QCoro::Task<QList<PhotoAsset>> listRecent(int) override { co_return QList<PhotoAsset>(); }
    QCoro::Task<std::optional<QByteArray>> loadThumbnail(QString) override { co_return std::nullopt; }
    // Three outcomes: an unknown id throws, an id marked unreadable gives no value, and the others
    // give their bytes under a name made from the id. The order matters, since an unreadable id
    // must also be in photos to get past the first check.
    QCoro::Task<std::optional<PickedOriginal>> loadOriginal(QString id) override
    {
        if (!photos.contains(id))
            throw StateError(QStringLiteral("照片不见了"));
        if (unreadable.contains(id))
            co_return std::nullopt;
        co_return PickedOriginal{photos.value(id), id + QStringLiteral(".png")};
    }
    QCoro::Task<PhotoPermission> checkPermission() override { co_return PhotoPermission::Granted; }
    QCoro::Task<PhotoPermission> requestPermission() override { co_return PhotoPermission::Granted; }
    QCoro::Task<void> openAppSettings() override { co_return; }

    QHash<QString, QByteArray> photos;
    QSet<QString> unreadable;
};

// Sets up a logged-in session over the in-process service, then lets each test open pages with
// openPage. Uploads move only when the clock time is advanced, which drive and driveUntil do, so a
// test can stop in the middle of an upload and act there.
class ChatMediaSendTest : public ChatPageTest
{
protected:
    ChatMediaSendTest()
    {
        // Each account gets the token tok- plus its name; the token route below has to return the
        // same text for ov1, or the login would not match.
        for (const char *account : {"ov1", "ov2"})
            service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok-") + QString::fromLatin1(account));
        // The conversation comes back empty from the server. A bubble in a page therefore stems
        // from a send of this run, unless a test replaces the answer.
        server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
        server.on(QStringLiteral("GET /api/v1/auth/nim-token"), FakeReply::ok(R"({"accid":"ov1","token":"tok-ov1"})"));
        server.on(kMediaPostRoute, [this](const RecordedRequest &r) { return storedMedia(r, nextId++); });
        NimSessionDeps deps;
        deps.sdk = &sdk;
        deps.tokens = createNimTokenCache(storage);
        deps.databaseKey = &databaseKey;
        deps.appKey = [] { return kMediaAppKey; };
        deps.dbRoot = [this](bool encrypted) { return nimDbRootUnder(folder.path(), encrypted); };
        // The session runs on the same test clock as the service and the SDK, so one advance moves
        // them together.
        deps.timers = &time;
        nim = createNimSession(std::move(deps));
        // The login is finished before any page opens, so the tests begin with a session that is
        // ready to upload.
        runTask(nim->ensureLoggedIn(QStringLiteral("ov1"), kChatToken, core, 5));
        settle();
        uploader = std::make_shared<WatchedUploader>(sdk, folder.path());
    }
    ~ChatMediaSendTest() override
    {
        // The page goes first, while the session, the uploader and the clock it uses still exist.
        // Moving the clock by five seconds afterwards lets delayed work run out before those
        // members are destroyed.
        if (state)
            state->dispose();
        state.reset();
        settle();
        time.advance(std::chrono::seconds(5));
        settle();
    }

    void openPage(bool direct = false)
    {
        ChatPageParams p = params(personRow());
        // Without polling, the posts and the bubbles come from what the test does and not from a
        // timer.
        p.poll = false;
        p.nim = nim;
        p.uploader = uploader;
        ChatPageServices s = services();
        s.directSend = direct;
        // Empty unless shareRun was called before, in which case this page joins the run of the
        // earlier ones.
        s.run = run;
        s.sensitiveLexicon = [] { return std::shared_ptr<const SensitiveLexicon>(); };
        state = std::make_unique<ChatPageState>(std::move(p), std::move(s));
        // Connected before initState, so a notice raised while the page loads is recorded too.
        snacks = std::make_unique<QSignalSpy>(state.get(), &ChatPageState::snack);
        state->initState();
        waitLoaded(*state);
        // A failed ASSERT leaves this helper only; the calling test goes on, so its first check
        // may fail as a consequence.
        ASSERT_TRUE(spinUntil([this] { return !state->settling(); }));
    }

    // The pages opened from now on share one run, as the program's pages do.
    void shareRun()
    {
        // Call this before openPage, which hands the run to the page as it is at that moment. The
        // cache lives in the temporary files folder and is removed with it.
        media::ChatFileServices cacheServices;
        cacheServices.timers = &time;
        cacheServices.root = files.path();
        cacheServices.testHarness = false;
        run = createChatRunServices(cacheServices);
    }

    static void settle()
    {
        // One turn is not enough: a resumed coroutine may post the event that resumes the next
        // one. Thirty turns carry such a chain on without waiting for real time.
        for (int i = 0; i < 30; ++i)
            QCoreApplication::processEvents();
    }

    // Runs the send to its end, moving the clock so that uploads make progress. A file read in
    // a worker takes real time (much more under the sanitizers): the clock keeps moving until
    // the send ended, within a bound of real time rather than of turns.
    template<typename T>
    void drive(Started<T> &started)
    {
        QElapsedTimer waited;
        waited.start();
        while (!started.done() && waited.elapsed() < 30'000) {
            settle();
            // One upload step of the in-process link per round, so progress arrives in pieces and
            // not in one jump.
            time.advance(InProcessLink::kUploadStep);
        }
        // Reached when the send has ended or after 30 seconds; a send that never ends shows up
        // here as a failure and does not hang the run.
        ASSERT_TRUE(started.waitDone());
    }
    // Moves the clock until the condition holds, within a bound of real time (work in a worker
    // takes longer under the sanitizers).
    void driveUntil(const std::function<bool()> &condition)
    {
        QElapsedTimer waited;
        waited.start();
        // Returns silently when the time runs out, so the caller has to check the condition, or
        // what follows from it, by itself.
        while (!condition() && waited.elapsed() < 30'000) {
            settle();
            time.advance(InProcessLink::kUploadStep);
        }
    }
    void drive(QCoro::Task<void> task)
    {
        // The started task is kept in this frame until drive returns, so it is not destroyed while
        // it is suspended.
        Started<void> started(std::move(task));
        drive(started);
    }

    QStringList snackTexts() const
    {
        QStringList texts;
        // The first argument of the snack signal is the text shown to the user.
        for (const QList<QVariant> &call : *snacks)
            texts.append(call.at(0).toString());
        return texts;
    }
    // Gives the first pending message, or an empty id when there is none. Tests wait for a
    // non-empty id before they use it.
    QString pendingId() const
    {
        for (const SharedChatMessage &message : state->messages())
            if (message->status == QLatin1String("pending"))
                return message->clientMsgId;
        return {};
    }
    SharedChatRow rowOf(const QString &clientId) const
    {
        // Some rows carry no message, hence the check before the id is read. The result is null
        // when no row matches, so callers assert on it first.
        for (const SharedChatRow &row : state->rowItems())
            if (row->message && row->message->clientMsgId == clientId)
                return row;
        return {};
    }
    QString fileOf(qsizetype size)
    {
        // The size is part of the name: files of different sizes can exist side by side, while a
        // second one of the same size replaces the first.
        const QString path = files.filePath(QStringLiteral("f%1.bin").arg(size));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }

    QTemporaryDir folder;
    QTemporaryDir files;
    // Members are built in the order in which they are declared, so the service has to stand
    // before the SDK that is constructed from it.
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(kMediaAppKey, time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
    NimDatabaseKey databaseKey{storage};
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<WatchedUploader> uploader;
    // What the pages of the run share; none: each page its own.
    std::shared_ptr<ChatRunServices> run;
    std::unique_ptr<ChatPageState> state;
    std::unique_ptr<QSignalSpy> snacks;
    // The record id of the first stored message; each answered post takes the next number.
    qint64 nextId = 41;
};

TEST_F(ChatMediaSendTest, AFileWithAPathIsReadUpToOneMebibyteAndUploadedFromDiskAboveIt)
{
    openPage();
    // The two sizes lie on either side of the border: exactly the limit is still read into memory,
    // and one byte more goes from disk.
    for (const qint64 size : {media::kPathUploadAboveBytes, media::kPathUploadAboveBytes + 1}) {
        const QString path = fileOf(size);
        drive(state->sendPickedFile(PickedLocalFile{QStringLiteral("f.bin"), path, size, std::nullopt}));
    }
    EXPECT_EQ(uploader->roads, (QStringList{QStringLiteral("bytes"), QStringLiteral("path")}));
    // One entry only, because the path road hands over a file name and no bytes.
    ASSERT_EQ(uploader->sentBytes.size(), 1);
    EXPECT_EQ(uploader->sentBytes.first().size(), media::kPathUploadAboveBytes);
    ASSERT_EQ(state->messages().size(), 2);
    for (const SharedChatMessage &message : state->messages()) {
        EXPECT_EQ(message->status, QStringLiteral("sent"));
        ASSERT_TRUE(message->media);
        EXPECT_TRUE(message->media->url.startsWith(QLatin1String("https://")));
        EXPECT_EQ(message->media->name, QStringLiteral("f.bin"));
    }
    EXPECT_EQ(state->messages().back()->media->size, media::kPathUploadAboveBytes + 1);
    // The disk-backed one is kept by its path for a retry, not by its bytes.
    const QString last = state->messages().back()->clientMsgId;
    EXPECT_TRUE(state->mediaCopies().bytesOf(last).isEmpty());
    EXPECT_FALSE(state->mediaCopies().pathOf(last).isEmpty());
    EXPECT_EQ(server.count(kMediaPostRoute), 2);
}

TEST_F(ChatMediaSendTest, ACancelDuringTheUploadRemovesTheBubbleWithoutAFailureEvenWhenTheUploadFailsAfter)
{
    openPage();
    // Bytes without a path, so the file takes the road through memory whatever its size. 4000
    // bytes leave time to act before the upload ends.
    Started<void> send(state->sendPickedFile(
        PickedLocalFile{QStringLiteral("a.txt"), QString(), 0, QByteArray(4000, 'a')}));
    // A pending bubble alone is not enough: the upload itself must be running, or the cancel would
    // test an earlier stage.
    ASSERT_TRUE(spinUntil([this] { return !pendingId().isEmpty() && uploader->inner.running(pendingId()); }));
    const QString id = pendingId();
    const SharedChatRow row = rowOf(id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->canCancel);

    // Through the row's control, as the user does it.
    state->activateRow(row, ChatRowControl::cancel);
    EXPECT_TRUE(state->messages().isEmpty());
    // The stand-in reports the cancelled upload as a failure: it must stay unseen.
    drive(send);
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_TRUE(snackTexts().isEmpty()) << snackTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server.count(kMediaPostRoute), 0);
    EXPECT_FALSE(state->mediaCopies().uploading(id));
}

// On the desktop a click on another conversation destroys the page: the upload it started
// ends without touching it.
TEST_F(ChatMediaSendTest, APageDestroyedDuringAnUploadIsNotTouchedWhenTheUploadEnds)
{
    // No shared run here, so the page has run services of its own, and the upload outlives both.
    openPage();
    Started<void> send(state->sendPickedFile(
        PickedLocalFile{QStringLiteral("a.txt"), QString(), 0, QByteArray(4000, 'a')}));
    ASSERT_TRUE(spinUntil([this] { return !pendingId().isEmpty() && uploader->inner.running(pendingId()); }));
    // The spy watches the page, so it is dropped before the page is destroyed.
    snacks.reset();
    state.reset();
    // The check is that the send comes to its end at all; it does so without a page to report to.
    drive(send);
}

// The desktop drops the page on a switch of conversation: attachments already sent go on, and
// the next page of the conversation shows them with their progress, then their outcome.
TEST_F(ChatMediaSendTest, AttachmentsSentJustBeforeASwitchArriveAndShowInTheReopenedPage)
{
    // The send and its outcome are kept by the shared run. With a run for each page, the reopened
    // page would know nothing of the upload.
    shareRun();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the upload fails" : "the upload succeeds");
        uploader->failUploads = fails;
        openPage();
        // A baseline for this round, because the server keeps counting across both rounds of the
        // loop.
        const int posts = server.count(kMediaPostRoute);
        Started<void> send(state->sendPickedFile(
            PickedLocalFile{QStringLiteral("a.txt"), QString(), 0, QByteArray(4000, 'a')}));
        ASSERT_TRUE(spinUntil([this] { return !pendingId().isEmpty() && uploader->inner.running(pendingId()); }));
        const QString id = pendingId();
        snacks.reset();
        state.reset(); // the switch

        openPage();
        // The server still answers with an empty conversation, so this bubble can only come from
        // the shared run.
        ASSERT_EQ(state->messages().size(), 1) << "the bubble of the running send";
        EXPECT_EQ(state->messages().first()->clientMsgId, id);
        EXPECT_EQ(state->messages().first()->status, QStringLiteral("pending"));
        EXPECT_TRUE(state->messages().first()->uploadProgress.has_value());
        drive(send);
        ASSERT_EQ(state->messages().size(), 1);
        if (!fails) {
            EXPECT_EQ(server.count(kMediaPostRoute), posts + 1) << "the message arrived";
            EXPECT_EQ(state->messages().first()->status, QStringLiteral("sent"));
            // Closes the page before the next round opens a new one, whose list then starts
            // without this sent message.
            state.reset();
            continue;
        }
        EXPECT_EQ(server.count(kMediaPostRoute), posts);
        const SharedChatMessage failed = state->messages().first();
        EXPECT_EQ(failed->status, QStringLiteral("failed"));
        const SharedChatRow row = rowOf(id);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->canRetry);
        // The failure switch is turned off before the retry, which uploads through the same
        // watched uploader.
        uploader->failUploads = false;
        state->activateRow(row, ChatRowControl::retry);
        // activateRow returns no task to wait on, so the end of the retry is seen from the status
        // of the bubble.
        driveUntil([&] { return state->messages().first()->status == QLatin1String("sent"); });
        EXPECT_EQ(state->messages().first()->status, QStringLiteral("sent"));
        EXPECT_EQ(server.count(kMediaPostRoute), posts + 1);
    }
}

TEST_F(ChatMediaSendTest, AnImageWhosePageGoesWhileItIsCompressedIsStillSent)
{
    shareRun();
    openPage();
    // A picture 3000 wide gives the compressor work to do, and the check below makes sure that the
    // send has not ended when the page goes.
    Started<void> send(state->sendImageBytes(mediaPng(3000, 20), QStringLiteral("wide.png"), false));
    ASSERT_FALSE(send.done());
    snacks.reset();
    state.reset(); // the switch
    drive(send);
    EXPECT_EQ(uploader->sentBytes.size(), 1);
    EXPECT_EQ(server.count(kMediaPostRoute), 1);
    // The lane lives for the run: a message that arrived whole keeps no copy of its bytes.
    openPage();
    // The sent message is no longer kept by the run, and the server answers with an empty list, so
    // the new page shows nothing.
    ASSERT_EQ(state->messages().size(), 0);
    // The page that knew the client id is gone, so the id is taken from the recorded post and used
    // to look for leftover bytes.
    bool kept = false;
    for (const RecordedRequest &request : server.requests())
        if (request.method == "POST" && request.path == QLatin1String("/api/v1/conversations/7/messages"))
            if (const std::optional<Json> body = parseJsonIn(request.body))
                kept = !state->mediaCopies().bytesOf(jsonText(body->value("client_msg_id", Json()))).isEmpty();
    EXPECT_FALSE(kept);
}

TEST_F(ChatMediaSendTest, ACancelAfterTheUploadFinishedSendsNothing)
{
    openPage();
    // The cancel falls between the end of the upload and the post: the bytes have reached the
    // storage, but the message must not follow.
    uploader->afterUpload = [this](const QString &key) { state->cancelUpload(key); };
    drive(state->sendPickedFile(PickedLocalFile{QStringLiteral("a.txt"), QString(), 0, QByteArray(300, 'a')}));
    EXPECT_EQ(server.count(kMediaPostRoute), 0);
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_TRUE(snackTexts().isEmpty());
}

// Still being compressed, or handed over for delivery, a pending image cannot be stopped: a
// delete then would only hide a message that arrives anyway.
TEST_F(ChatMediaSendTest, DeletingAPendingImageThatCannotBeStoppedIsRefused)
{
    openPage();
    // Filled from inside the server's answer, that is, while the post is under way and the message
    // is already handed over.
    std::optional<QString> atDelivery;
    server.on(kMediaPostRoute, [this, &atDelivery](const RecordedRequest &request) {
        const QString id = pendingId();
        for (const SharedChatMessage &message : state->messages())
            if (!atDelivery && message->clientMsgId == id)
                atDelivery = runTask(state->deleteOne(*message)).value_or(QStringLiteral("已删除"));
        return storedMedia(request, nextId++);
    });
    Started<void> send(state->sendImageBytes(mediaPng(40, 30), QStringLiteral("a.png"), false));
    ASSERT_EQ(state->messages().size(), 1);
    const SharedChatMessage compressing = state->messages().first();
    // First refusal: the send has started and its bubble stands, but there is no upload yet that
    // could be stopped. The bubble has to stay.
    EXPECT_EQ(runTask(state->deleteOne(*compressing)), std::optional<QString>(kDeleteWhileSendingText));
    EXPECT_EQ(state->messages().size(), 1);
    drive(send);
    // Second refusal, recorded at delivery. The message then arrives once and ends as sent.
    EXPECT_EQ(atDelivery, std::optional<QString>(kDeleteWhileSendingText));
    ASSERT_EQ(state->messages().size(), 1);
    EXPECT_EQ(state->messages().first()->status, QStringLiteral("sent"));
    EXPECT_EQ(server.count(kMediaPostRoute), 1);
}

TEST_F(ChatMediaSendTest, ADirectImageWhoseRecordFailsStaysSentWithoutAnIdAndKeepsItsBytesUnderTheReceiptsId)
{
    // Replaces the answer set up by the fixture: the IM service takes the message, and only the
    // product server's record of it fails.
    server.on(kMediaPostRoute, FakeReply::json(500, R"({"code":500,"message":"db down"})"));
    openPage(true);
    const QByteArray png = mediaPng(40, 30);
    // The last argument asks for the original, so the picture is not compressed and can be
    // compared byte for byte below.
    drive(state->sendImageBytes(png, QStringLiteral("C:\\pics\\a.png"), true));
    ASSERT_EQ(state->messages().size(), 1);
    const ChatMessage &sent = *state->messages().first();
    EXPECT_EQ(sent.status, QStringLiteral("sent"));
    // There is no record id, since the post that would have given one failed; the id of the IM
    // service identifies the message in its place.
    EXPECT_EQ(sent.id, -1);
    EXPECT_FALSE(sent.coreBacked);
    EXPECT_TRUE(sent.serverMsgId && !sent.serverMsgId->isEmpty());
    ASSERT_TRUE(sent.media);
    EXPECT_EQ(sent.media->width, 40);
    EXPECT_EQ(sent.localPreview, png);
    // The bytes stay available under the client id although the message counts as sent, because
    // its record is still outstanding.
    EXPECT_EQ(state->mediaCopies().bytesOf(sent.clientMsgId), png);
    EXPECT_EQ(snackTexts(), QStringList{ChatPageState::kRecordPendingText});
    // The record was asked for, with the delivered mark and the IM service's id.
    ASSERT_EQ(server.count(kMediaPostRoute), 1);
    std::optional<Json> body;
    for (const RecordedRequest &request : server.requests())
        if (request.method == "POST" && request.path == QLatin1String("/api/v1/conversations/7/messages"))
            body = parseJsonIn(request.body);
    ASSERT_TRUE(body);
    EXPECT_EQ(jsonText(body->value("client_msg_id", Json())), sent.clientMsgId);
    // The delivered mark tells the product server that the message has already gone out, so it has
    // to store it and not send it again.
    EXPECT_EQ(body->value("delivered", Json(false)), Json(true)) << body->dump();
    // No row offers a cancel or a retry for it.
    const SharedChatRow row = rowOf(sent.clientMsgId);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->canCancel);
    EXPECT_FALSE(row->canRetry);
}

TEST_F(ChatMediaSendTest, ARetryWithNoLocalCopyClosesForGoodAndHidesTheRetryControl)
{
    // A failed image from an earlier run: the server's record has no media, and this run holds no
    // bytes or path for its id, so there is nothing to upload.
    server.on(kChatPageRoute,
              FakeReply::ok(chatPage({R"({"id":5,"client_msg_id":"c-old","sender_accid":"ov1","body":"[图片]",)"
                                      R"("sent_at":"2024-03-07T08:00:05Z","status":"failed","kind":"image"})"},
                                     false)));
    openPage();
    ASSERT_EQ(state->messages().size(), 1);
    SharedChatRow row = rowOf(QStringLiteral("c-old"));
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->canRetry);
    state->activateRow(row, ChatRowControl::retry);
    settle();
    EXPECT_EQ(snackTexts(), QStringList{ChatPageState::kMediaGoneText});
    EXPECT_EQ(state->messages().first()->status, QStringLiteral("failed"));
    // The row is fetched again, because the one held before still describes the state before the
    // tap.
    row = rowOf(QStringLiteral("c-old"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->canRetry);
    // The control is gone: another tap does nothing.
    state->activateRow(row, ChatRowControl::retry);
    settle();
    // Still the one notice from the first tap, and no upload was tried by either.
    EXPECT_EQ(snacks->count(), 1);
    EXPECT_TRUE(uploader->roads.isEmpty());
}

TEST_F(ChatMediaSendTest, StickersMustBePngsWithinTheCompressedImageLimit)
{
    openPage();
    // One byte over the limit, with a header that is a proper PNG, so it is the size that is
    // refused and not the format. The last argument marks the picture as a sticker.
    drive(state->sendImageBytes(paddedPng(media::kCompressedImageMaxBytes + 1), QStringLiteral("s"), false,
                                std::nullopt, true));
    ASSERT_EQ(snackTexts().size(), 1);
    // The expected text comes from the same check that the page uses, so it follows the limit if
    // that changes.
    EXPECT_EQ(snackTexts().first(), media::checkCompressedImageLimit(media::kCompressedImageMaxBytes + 1)->message());
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_TRUE(uploader->roads.isEmpty());

    // Not a PNG: the caller hears of it.
    EXPECT_THROW(runTask(state->sendImageBytes(QByteArray("GIF89a----"), QStringLiteral("s"), false, std::nullopt,
                                               true)),
                 StateError);
    EXPECT_TRUE(state->messages().isEmpty());

    // One at the limit goes, named as a PNG.
    drive(state->sendImageBytes(mediaPng(64, 64), QStringLiteral("smile"), false, std::nullopt, true));
    ASSERT_EQ(state->messages().size(), 1);
    // The sticker was called smile without an ending; the PNG ending is added on the way out.
    EXPECT_EQ(state->messages().first()->media->name, QStringLiteral("smile.png"));
}

TEST_F(ChatMediaSendTest, RetryingAnImageWhoseUploadFailedResendsTheKeptCompressedBytesAsTheyAre)
{
    openPage();
    // Wide enough that the first send compresses it, which makes the kept copy differ from what
    // was picked.
    const QByteArray wide = mediaPng(3000, 20);
    uploader->failUploads = true;
    drive(state->sendImageBytes(wide, QStringLiteral("wide.png"), false));
    ASSERT_EQ(state->messages().size(), 1);
    const SharedChatMessage failed = state->messages().first();
    EXPECT_EQ(failed->status, QStringLiteral("failed"));
    EXPECT_FALSE(failed->uploadProgress);
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("上传失败")});
    ASSERT_EQ(uploader->sentBytes.size(), 1);
    const QByteArray compressed = uploader->sentBytes.first();
    EXPECT_NE(compressed, wide) << "the first send compresses";
    // What is kept for the retry is the compressed result, not the picture as picked.
    EXPECT_EQ(state->mediaCopies().bytesOf(failed->clientMsgId), compressed);

    uploader->failUploads = false;
    state->retryFailed(*failed);
    ASSERT_TRUE(spinUntil([this] { return !pendingId().isEmpty(); }));
    // The retry reuses the bubble and its client id and does not add a second message.
    EXPECT_EQ(pendingId(), failed->clientMsgId);
    ASSERT_TRUE(spinUntil([this] { return uploader->sentBytes.size() == 2; }));
    // Also stops when the bubble disappears, so that a lost message is reported by the checks
    // below at once and not after the full wait.
    driveUntil([&] { return state->messages().isEmpty() || state->messages().first()->status == "sent"; });
    // Equal bytes show that the retry did not compress again; a second pass over a compressed
    // picture would cost quality.
    EXPECT_EQ(uploader->sentBytes.at(1), compressed);
    ASSERT_EQ(state->messages().size(), 1);
    EXPECT_EQ(state->messages().first()->status, QStringLiteral("sent"));
    EXPECT_EQ(state->messages().first()->clientMsgId, failed->clientMsgId);
    EXPECT_EQ(server.count(kMediaPostRoute), 1);
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// Adds clips made of a repeated letter to the fixture. They are not real audio, which the retry
// tests use to find out whether a clip was probed.
class ChatVoiceSendTest : public ChatMediaSendTest
{
protected:
    QString clipFile(qsizetype size)
    {
        const QString path = files.filePath(QStringLiteral("clip-%1.m4a").arg(size));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'v'));
        return path;
    }
};

TEST_F(ChatVoiceSendTest, AClipLongerThanAMinuteGoesOutAsSixtySecondsUnderItsOwnNameAndItsFileGoes)
{
    openPage();
    const QString path = clipFile(5000);
    // The recording lasted 61000 ms, and its length goes out as 60 seconds. The bytes are not
    // shortened, as the comparison with all 5000 of them shows.
    drive(state->sendHoldToTalk(media::VoiceResult{path, 61000}));
    ASSERT_EQ(state->messages().size(), 1);
    const SharedChatMessage sent = state->messages().first();
    EXPECT_EQ(sent->status, QStringLiteral("sent"));
    EXPECT_EQ(sent->kind, QStringLiteral("audio"));
    ASSERT_TRUE(sent->media);
    EXPECT_EQ(sent->media->dur, 60);
    EXPECT_TRUE(sent->media->name.startsWith(QLatin1String("v_")));
    EXPECT_TRUE(sent->media->name.endsWith(QLatin1String(".m4a")));
    ASSERT_EQ(uploader->sentBytes.size(), 1);
    EXPECT_EQ(uploader->sentBytes.first(), QByteArray(5000, 'v'));
    // The recording belongs to the page once it is handed over, so its file is removed after the
    // send.
    EXPECT_FALSE(QFile::exists(path));

    // A clip that cannot be read is not sent, and says so.
    drive(state->sendHoldToTalk(media::VoiceResult{files.filePath(QStringLiteral("gone.m4a")), 3000}));
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("无法读取语音")});
    EXPECT_EQ(uploader->sentBytes.size(), 1);
}

TEST_F(ChatVoiceSendTest, AudioOverTenMebibytesIsRefusedWithItsSizeAndItsBubbleGoes)
{
    openPage();
    PickedLocalFile file;
    file.name = QStringLiteral("long.m4a");
    // One byte over the limit, held in memory, so no file is needed for the refusal.
    file.bytes = QByteArray(int(media::kAudioMaxBytes + 1), 'a');
    drive(state->sendPickedAv(30, QStringLiteral("audio"), file));
    EXPECT_TRUE(state->messages().isEmpty());
    ASSERT_EQ(snackTexts().size(), 1);
    // Only the beginning is compared, since the text goes on with the measured size.
    EXPECT_TRUE(snackTexts().first().startsWith(QStringLiteral("音频过大（实际 "))) << snackTexts().first().toStdString();
    EXPECT_TRUE(uploader->sentBytes.isEmpty());

    // A video handed to the audio road is refused before anything is staged.
    file.name = QStringLiteral("clip.mp4");
    file.bytes = QByteArray(100, 'v');
    drive(state->sendPickedAv(3, QStringLiteral("audio"), file));
    EXPECT_EQ(snackTexts().last(), QStringLiteral("请选择音频文件"));
    EXPECT_TRUE(state->messages().isEmpty());
}

// A failed clip is sent again through the audio road: checked and, without a known length,
// probed; never handed straight to the upload.
TEST_F(ChatVoiceSendTest, AFailedClipIsRetriedThroughTheAudioRoad)
{
    openPage();
    uploader->failUploads = true;
    // The length of 3 seconds is handed in, so this first send needs no probe, although the bytes
    // are no audio.
    drive(state->sendPickedAv(3, QStringLiteral("audio"), PickedLocalFile{QStringLiteral("v_1.m4a"), QString(), 0,
                                                                        QByteArray(4000, 'v')}));
    ASSERT_EQ(state->messages().size(), 1);
    // A copy of the message, which stays as it was while the page goes on to change or remove the
    // bubble.
    const ChatMessage failed = *state->messages().first();
    EXPECT_EQ(failed.status, QStringLiteral("failed"));
    const SharedChatRow row = rowOf(failed.clientMsgId);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->canRetry);

    // Without its length the clip is probed; these bytes are no audio, so it is refused.
    ChatMessage unknownLength = failed;
    // An unknown length forces the probe. It is refused before the upload, so it does not matter
    // that the failure switch is still on.
    unknownLength.media->dur.reset();
    state->retryFailed(unknownLength);
    // The first notice is from the failed upload; the second is the refusal awaited here.
    driveUntil([&] { return snackTexts().size() >= 2; });
    EXPECT_EQ(snackTexts().last(), QStringLiteral("无法读取时长"));
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_EQ(uploader->sentBytes.size(), 1);
}

TEST_F(ChatVoiceSendTest, AFailedClipWithItsLengthIsSentAgainWithItWithoutAProbe)
{
    openPage();
    uploader->failUploads = true;
    drive(state->sendPickedAv(3, QStringLiteral("audio"), PickedLocalFile{QStringLiteral("v_2.m4a"), QString(), 0,
                                                                        QByteArray(4000, 'w')}));
    ASSERT_EQ(state->messages().size(), 1);
    uploader->failUploads = false;
    state->retryFailed(*state->messages().first());
    // The list is checked for being empty first, since first() on an empty list is not allowed.
    driveUntil([&] { return !state->messages().isEmpty() && state->messages().first()->status == "sent"; });
    ASSERT_EQ(state->messages().size(), 1);
    EXPECT_EQ(state->messages().first()->status, QStringLiteral("sent"));
    // The same kind of bytes fails the probe in the test before, so reaching sent with a length of
    // 3 shows that the known length was used.
    EXPECT_EQ(state->messages().first()->media->dur, 3);
    EXPECT_EQ(uploader->sentBytes.size(), 2);
}

class RecordingVoicePlayer final : public media::VoiceFilePlayer
{
public:
    // The counter belongs to the test, so it can still be read after the player itself is gone.
    explicit RecordingVoicePlayer(int *disposed) : disposed_(disposed) {}
    void open(const QString &) override {}
    void play() override {}
    void pause() override {}
    void setOnEnded(std::function<void()>) override {}
    void setOnError(std::function<void(QString)>) override {}
    void dispose() override { ++*disposed_; }

private:
    int *disposed_;
};

QCoro::Task<media::VoicePlaybackReady> landedVoice()
{
    // No such file is needed, because the recording player does nothing when it is asked to open
    // it.
    co_return media::VoicePlaybackReady::ready(QStringLiteral("/cache/voice.m4a"));
}

TEST_F(ChatVoiceSendTest, APageDestroyedWhileAClipPlaysReleasesItsPlayer)
{
    openPage();
    int disposed = 0;
    ChatAudioPlayback &audio = state->audioPlayback();
    // Landing and player are both replaced before the clip is started, so neither a download nor a
    // sound device is involved.
    audio.setLanding([](ChatMessage) { return landedVoice(); });
    audio.setPlayerFactory([&disposed] { return std::make_unique<RecordingVoicePlayer>(&disposed); });
    ChatMessage clip;
    clip.clientMsgId = QStringLiteral("c-play");
    clip.kind = QStringLiteral("audio");
    clip.status = QStringLiteral("sent");
    ChatMedia media;
    media.url = QStringLiteral("https://cdn.example/c.m4a");
    media.dur = 5;
    clip.media = media;
    runTask(audio.toggle(clip));
    ASSERT_TRUE(audio.stateOf(clip).playing);
    // Lets the clip play for a moment, so that the page is destroyed in the middle of its five
    // seconds.
    time.advance(std::chrono::milliseconds(600));
    state.reset();
    // Exactly once: zero would leave the player open, and two would release it a second time.
    EXPECT_EQ(disposed, 1);
    // Well past the end of the clip, so a timer left behind by the page would fire now.
    time.advance(std::chrono::seconds(10));
    settle();
}

// Adds a real transcoder and scripted file dialogs. Members of a derived class are destroyed
// before the base destructor runs, so this class closes the page itself and the base then finds
// none.
class ChatVideoSendTest : public ChatMediaSendTest
{
protected:
    ~ChatVideoSendTest() override
    {
        // The page's sends use the transcoder, which goes first.
        if (state)
            state->dispose();
        state.reset();
        settle();
    }
    // Empty when ffmpeg cannot be found on the path; the tests then skip themselves.
    static QString ffmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }

    // A clip of ffmpeg's own test picture and tone.
    QString makeClip(const QString &name, int seconds, const QString &size)
    {
        // The directory stands in front of the name, so a clip called "-second.mp4" reaches ffmpeg
        // as a file and not as an option.
        const QString path = files.filePath(name);
        QProcess p;
        p.start(ffmpeg(), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=%1:rate=15:duration=%2").arg(size).arg(seconds),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=duration=%1").arg(seconds), QStringLiteral("-shortest"),
                           QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-y"), path});
        // An empty string stands for a clip that could not be made, so callers assert on it before
        // going on.
        return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
    }

    // Lets the real transcoder work while the test's clock moves the uploads on.
    bool runUntil(const std::function<bool()> &done)
    {
        QElapsedTimer real;
        real.start();
        while (!done() && real.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            settle();
            // The clock moves only for the uploads: while a video is made ready it stands,
            // so the three-minute bound never runs out on a fast loop.
            bool processing = false;
            for (const SharedChatMessage &m : state->messages())
                processing = processing || m->videoProcessing;
            // One video still being made ready stops the clock for the others too; their uploads
            // go on when it has finished.
            if (!processing)
                time.advance(InProcessLink::kUploadStep);
        }
        // Asked once more after the loop, so the caller learns whether the condition was met or
        // the two minutes ran out.
        return done();
    }

    media::DesktopVideoChannel transcoder;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
};

// Two videos picked one after the other are both made ready and sent: the second never
// abandons the first. The user's files stay where they are.
TEST_F(ChatVideoSendTest, TwoVideosPickedInARowAreBothTranscodedCheckedAndSent)
{
    if (ffmpeg().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The clips differ in length, container and size, and their names hold a space and a leading
    // dash, two things that easily break a command line.
    const QString first = makeClip(QStringLiteral("first clip.mov"), 4, QStringLiteral("1280x720"));
    const QString second = makeClip(QStringLiteral("-second.mp4"), 2, QStringLiteral("320x240"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    openPage();
    ChatDraftPorts ports;
    ports.dialogs = dialogs;
    state->setDraftPorts(ports);
    state->setVideoChannel(&transcoder);

    dialogs->chosen = {first};
    Started<void> a(state->pickAndSendVideo());
    // The first dialog must have been asked before chosen is changed, or both picks could return
    // the second clip.
    ASSERT_TRUE(spinUntil([&] { return dialogs->requests.size() == 1; }));
    EXPECT_TRUE(dialogs->requests.first().filter.contains(QLatin1String("*.mov")));
    dialogs->chosen = {second};
    Started<void> b(state->pickAndSendVideo());
    // Both bubbles stand at the same time, each still in processing, which shows that the second
    // pick does not wait for the first or replace it.
    ASSERT_TRUE(spinUntil([&] { return state->messages().size() == 2; })) << snackTexts().join('|').toStdString();
    for (const SharedChatMessage &m : state->messages()) {
        EXPECT_EQ(m->status, QStringLiteral("pending"));
        EXPECT_TRUE(m->videoProcessing);
    }

    ASSERT_TRUE(runUntil([&] { return a.done() && b.done(); }));
    ASSERT_EQ(state->messages().size(), 2) << snackTexts().join('|').toStdString();
    QList<int> durations;
    for (const SharedChatMessage &m : state->messages()) {
        EXPECT_EQ(m->status, QStringLiteral("sent"));
        EXPECT_EQ(m->kind, QStringLiteral("video"));
        ASSERT_TRUE(m->media);
        EXPECT_EQ(m->media->ext, QStringLiteral("mp4"));
        durations.append(m->media->dur.value_or(0));
    }
    // The order in which the two finish is not fixed, so the lengths are sorted before they are
    // compared.
    std::sort(durations.begin(), durations.end());
    EXPECT_EQ(durations, (QList<int>{2, 4}));
    EXPECT_EQ(uploader->sentBytes.size(), 2);
    EXPECT_TRUE(snackTexts().isEmpty()) << snackTexts().join('|').toStdString();
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    // No child process may remain once both sends have ended.
    EXPECT_FALSE(transcoder.childRunning());
}

// A video whose upload failed goes again through the video road: probed for its frame,
// made ready again and sent under the same client id.
TEST_F(ChatVideoSendTest, AFailedVideoIsRetriedThroughTheVideoRoad)
{
    if (ffmpeg().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString clip = makeClip(QStringLiteral("retry.mp4"), 2, QStringLiteral("320x240"));
    ASSERT_FALSE(clip.isEmpty());
    openPage();
    state->setVideoChannel(&transcoder);
    uploader->failUploads = true;
    // No length is given, so the road has to find it by probing the clip.
    Started<void> first(state->sendPickedAv(std::nullopt, QStringLiteral("video"),
                                            PickedLocalFile{QStringLiteral("retry.mp4"), clip, QFileInfo(clip).size(), {}}));
    ASSERT_TRUE(runUntil([&] { return first.done(); }));
    ASSERT_EQ(state->messages().size(), 1);
    const ChatMessage failed = *state->messages().first();
    EXPECT_EQ(failed.status, QStringLiteral("failed"));
    ASSERT_TRUE(rowOf(failed.clientMsgId));
    EXPECT_TRUE(rowOf(failed.clientMsgId)->canRetry);

    uploader->failUploads = false;
    state->retryFailed(failed);
    // The size is tested first, so first() is not called on an empty list while the retry goes on.
    ASSERT_TRUE(runUntil([&] {
        return state->messages().size() == 1 && state->messages().first()->status == QLatin1String("sent");
    }));
    const SharedChatMessage sent = state->messages().first();
    EXPECT_EQ(sent->clientMsgId, failed.clientMsgId);
    EXPECT_EQ(sent->kind, QStringLiteral("video"));
    // Length and width come from the clip itself, made with 2 seconds and 320x240; neither was
    // handed to the first send.
    EXPECT_EQ(sent->media->dur, 2);
    EXPECT_EQ(sent->media->width, 320);
    EXPECT_EQ(uploader->sentBytes.size(), 2);
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// The photo grid of the phone composer as a test answers it: the ids given, in that order.
std::function<QCoro::Task<QStringList>(PhotoGridOptions)> pickedPhotos(QStringList ids, QList<PhotoGridOptions> *asked)
{
    // The list is copied into the closure, but asked is only a pointer and has to outlive each
    // call of the hook.
    return [ids, asked](PhotoGridOptions options) -> QCoro::Task<QStringList> {
        asked->append(options);
        // A fresh copy is returned, so the closure keeps its own list for another call.
        co_return QStringList(ids);
    };
}

// Bytes that cannot be decoded leave the image null, with a size of 0 by 0, so they fail a
// comparison and do not crash.
QSize decodedSize(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image.size();
}

TEST_F(ChatMediaSendTest, PickedPhotosGoInPickOrderAndABrokenOneDoesNotStopTheOthers)
{
    shareRun();
    auto library = std::make_shared<HeldPhotoLibrary>();
    // The two good pictures have different sizes, by which the uploads are told apart, since
    // compressing may change their bytes.
    library->photos.insert(QStringLiteral("a"), mediaPng(64, 48));
    // A JPEG cut off after its first bytes: nothing to compress.
    library->photos.insert(QStringLiteral("b"), QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10));
    library->photos.insert(QStringLiteral("c"), mediaPng(80, 60));
    // Listed, but the library cannot hand over its bytes.
    library->photos.insert(QStringLiteral("gone"), mediaPng(8, 8));
    library->unreadable.insert(QStringLiteral("gone"));
    // Set on the shared run before the page opens, so the page picks its photos from this library.
    run->photos = library;
    openPage();
    QList<PhotoGridOptions> asked;
    state->hooks().pickPhotos = pickedPhotos(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("gone"), QStringLiteral("c")}, &asked);

    drive(state->pickAndSendImage(false));
    // The pick may return before its sends are through, so the wait is for two posts and no
    // pending bubble.
    ASSERT_TRUE(spinUntil([this] { return server.count(kMediaPostRoute) == 2 && pendingId().isEmpty(); }));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), (PhotoGridOptions{true, 9, QStringLiteral("发送")}));
    ASSERT_EQ(uploader->sentBytes.size(), 2);
    EXPECT_EQ(decodedSize(uploader->sentBytes.at(0)), QSize(64, 48)) << "the first pick goes first";
    EXPECT_EQ(decodedSize(uploader->sentBytes.at(1)), QSize(80, 60));
    // One notice for the cut-off JPEG and one for the photo without bytes; neither leaves a bubble
    // behind.
    EXPECT_EQ(snackTexts().size(), 2) << snackTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(snackTexts().contains(QStringLiteral("无法读取图片"))) << "an unreadable photo says so";
    QStringList kinds;
    for (const SharedChatMessage &message : state->messages())
        kinds.append(message->kind + QLatin1Char(':') + message->status);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("image:sent"), QStringLiteral("image:sent")}));
}

TEST_F(ChatMediaSendTest, AnOriginalPhotoOverItsLimitIsRefusedBeforeAnythingIsStaged)
{
    shareRun();
    auto library = std::make_shared<HeldPhotoLibrary>();
    // One byte over the limit for originals. The header alone names a small picture, so the
    // refusal can only rest on the number of bytes.
    library->photos.insert(QStringLiteral("big"), paddedPng(media::kOriginalImageMaxBytes + 1));
    run->photos = library;
    openPage();
    QList<PhotoGridOptions> asked;
    state->hooks().pickPhotos = pickedPhotos({QStringLiteral("big")}, &asked);
    QSignalSpy changes(state.get(), &ChatPageState::changed);

    drive(state->pickAndSendImage(true));
    settle();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked.first().multiple) << "the original is a single pick";
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_TRUE(uploader->sentBytes.isEmpty());
    EXPECT_EQ(server.count(kMediaPostRoute), 0);
    // The expected text is produced by the same limit check with the same size, so it need not be
    // written out here.
    const auto hit = media::checkMediaLimit(QStringLiteral("image"), media::kOriginalImageMaxBytes + 1, true);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(snackTexts(), QStringList{hit->message()});
}

} // namespace
} // namespace orvane::test
