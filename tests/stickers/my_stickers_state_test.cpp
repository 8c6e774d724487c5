// The stickers page's rules against the development server and its IM file storage: the list,
// the limit, adding a picked picture end to end, removing, and a page that goes mid-way.
#include "stickers_fixture.h"

#include "chat/composer/ovix_emoji_pages.h"
#include "core/transport/core_failures.h"
#include "im/send/nim_uploader.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_storage_service.h"
#include "stickers/my_stickers_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPointer>

namespace orvane::test {
namespace {

class MyStickersStateTest : public StickersServerTest
{
protected:
    std::unique_ptr<MyStickersState> makeState()
    {
        auto made = std::make_unique<MyStickersState>(inputs());
        QObject::connect(made.get(), &MyStickersState::snack, made.get(),
                         [this](const QString &text) { snacks.append(text); });
        return made;
    }

    void add(MyStickersState &state)
    {
        Started<void> adding(state.add());
        finish(adding);
    }

    // A file of the IM storage as the account's SDK downloads it.
    QByteArray storedBytes(const QString &url)
    {
        const QString path = files.filePath(QStringLiteral("stored.bin"));
        Started<NimResult<QString>> download(im->sdk->storageService().downloadFile(url, path));
        EXPECT_TRUE(spinUntil([&] {
            time.advance(std::chrono::milliseconds(20));
            return download.done();
        }));
        EXPECT_TRUE(download.value() && download.value()->ok());
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList snacks;
};

TEST_F(MyStickersStateTest, TheFirstLoadListsTheStickersInServerOrderAndPublishesThem)
{
    seedStickers(3);
    int published = 0;
    catalog.addListener([&published] { ++published; });
    auto state = makeState();
    EXPECT_TRUE(state->loading());
    runTask(state->reload());
    EXPECT_FALSE(state->loading());
    EXPECT_FALSE(state->error());
    EXPECT_EQ(state->stickers(), serverStickers());
    ASSERT_EQ(state->stickers().size(), 3);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(catalog.token(), account.token);
    EXPECT_EQ(catalog.items(), state->stickers());
}

// 299 leave room for one more, which goes the whole road: picked, made a PNG, uploaded to the
// IM storage, registered, reloaded and published, so the emoji panel's custom page shows it.
// At 300 the button only says so: no dialog, no request.
TEST_F(MyStickersStateTest, AnAddAt299GoesThroughAndAt300OnlyTheLimitShows)
{
    seedStickers(299);
    signInIm();
    auto state = makeState();
    runTask(state->reload());
    ASSERT_EQ(state->stickers().size(), 299);

    dialogs->chosen = {imageFile(QStringLiteral("cat.png"), QSize(1600, 800), QColor(40, 160, 90, 200))};
    add(*state);
    EXPECT_EQ(snacks, QStringList{QStringLiteral("已添加")});
    EXPECT_FALSE(state->busy());
    ASSERT_EQ(dialogs->requests.size(), 1);
    EXPECT_FALSE(dialogs->requests.first().allowMultiple);
    const QList<StickerItem> onServer = serverStickers();
    ASSERT_EQ(onServer.size(), 300);
    EXPECT_EQ(state->stickers(), onServer);
    const StickerItem added = onServer.last();

    // The stored picture is the sticker: a PNG within 512 pixels, its shape and alpha kept.
    const QByteArray stored = storedBytes(added.url);
    QImage sticker;
    ASSERT_TRUE(sticker.loadFromData(stored, "PNG")) << added.url.toStdString();
    EXPECT_EQ(sticker.size(), QSize(512, 256));
    EXPECT_TRUE(sticker.hasAlphaChannel());

    // What the chat page's panel loads comes from the catalog, without asking the server.
    const QList<StickerItem> panelItems = runTask(catalog.load(*client, account.token));
    EXPECT_EQ(panelItems, onServer);
    const QList<OvixEmojiPage> pages = ovixEmojiPages({}, panelItems);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.last().label, QStringLiteral("自定义"));
    EXPECT_TRUE(pages.last().stickers.contains(added));

    snacks.clear();
    dialogs->requests.clear();
    add(*state);
    EXPECT_EQ(snacks, QStringList{QStringLiteral("自定义表情已达上限 300，请先删除旧的")});
    EXPECT_TRUE(dialogs->requests.isEmpty()) << "nothing is picked at the limit";
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(serverStickers().size(), 300);
}

// Pictures that cannot become a sticker end the add before anything is uploaded; the reader
// refuses a file over the image limit and a header that claims too many pixels without
// decoding them.
TEST_F(MyStickersStateTest, APictureThatCannotBeMadeAStickerEndsTheAddWithTheConversionText)
{
    signInIm();
    auto state = makeState();
    runTask(state->reload());
    QFile big(files.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(31 * 1024 * 1024));
    big.close();
    struct Case
    {
        QString path;
        QString shown;
    };
    const Case cases[] = {
        {rawFile(QStringLiteral("notes.png"), "this is no picture at all"), QStringLiteral("转换失败：无法处理图片")},
        {rawFile(QStringLiteral("empty.png"), QByteArray()), QStringLiteral("转换失败：无法处理图片")},
        {files.filePath(QStringLiteral("missing.png")), QStringLiteral("转换失败：无法处理图片")},
        {big.fileName(), QStringLiteral("转换失败：图片过大（实际 31.0 MB，上限 30.0 MB）。")},
    };
    for (const Case &c : cases) {
        snacks.clear();
        dialogs->chosen = {c.path};
        add(*state);
        EXPECT_EQ(snacks, QStringList{c.shown}) << c.path.toStdString();
        EXPECT_FALSE(state->busy()) << "the button is enabled again";
    }
    EXPECT_TRUE(serverStickers().isEmpty());
}

TEST_F(MyStickersStateTest, CancellingThePickEndsTheAddSilently)
{
    auto state = makeState();
    runTask(state->reload());
    dialogs->chosen = {};
    add(*state);
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(dialogs->requests.size(), 1);
}

TEST_F(MyStickersStateTest, AnAddWithoutTheImSideFailsAtTheUploadAndRegistersNothing)
{
    auto state = makeState(); // no uploader: the IM side never signed in
    runTask(state->reload());
    dialogs->chosen = {imageFile(QStringLiteral("a.png"), QSize(64, 64), Qt::red)};
    add(*state);
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_TRUE(snacks.first().startsWith(QStringLiteral("上传失败："))) << snacks.first().toStdString();
    EXPECT_TRUE(serverStickers().isEmpty());
}

// Removing changes the list only once the server agreed; the last one leaves an empty,
// published list. Another account's sticker is unknown to this one.
TEST_F(MyStickersStateTest, RemovalFollowsTheServer)
{
    seedStickers(2);
    auto state = makeState();
    runTask(state->reload());
    const QList<StickerItem> before = state->stickers();

    runTask(state->remove(before.first().id + 1000));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("删除失败：表情不存在")});
    EXPECT_EQ(state->stickers(), before);

    for (const StickerItem &sticker : before)
        runTask(state->remove(sticker.id));
    EXPECT_TRUE(state->stickers().isEmpty());
    EXPECT_TRUE(serverStickers().isEmpty());
    ASSERT_TRUE(catalog.items());
    EXPECT_TRUE(catalog.items()->isEmpty());
}

// With the server unreachable the first load shows the network text in place of the list; a
// reload once it is back brings the stickers; a later failure keeps what is shown.
TEST_F(MyStickersStateTest, AnOfflineFirstLoadShowsTheNetworkTextAndAReloadRecovers)
{
    seedStickers(1);
    stopServer();
    auto state = makeState();
    runTask(state->reload());
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->error(), QStringLiteral("网络不可用，请检查网络后重试"));
    EXPECT_TRUE(state->stickers().isEmpty());
    EXPECT_FALSE(catalog.items()) << "a failed load publishes nothing";

    startServer();
    runTask(state->reload());
    EXPECT_FALSE(state->error());
    EXPECT_EQ(state->stickers().size(), 1);

    stopServer();
    runTask(state->reload());
    EXPECT_EQ(state->stickers().size(), 1) << "the stickers shown stay";
    startServer();
}

// The uploads the page starts are watched (the upload itself is the real one).
class WatchedUploader final : public NimUploader
{
public:
    explicit WatchedUploader(std::shared_ptr<NimUploader> inner) : inner_(std::move(inner)) {}
    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool isImage, QString key,
                                      NimUploadProgress onProgress) override
    {
        keys.append(key);
        fileNames.append(fileName);
        return inner_->upload(std::move(bytes), std::move(fileName), isImage, std::move(key), std::move(onProgress));
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString path, QString fileName, QString key,
                                              NimUploadProgress onProgress) override
    {
        return inner_->uploadFromPath(std::move(path), std::move(fileName), std::move(key), std::move(onProgress));
    }
    QCoro::Task<void> cancel(QString key) override
    {
        cancelled.append(key);
        return inner_->cancel(std::move(key));
    }

    QStringList keys, fileNames, cancelled;

private:
    std::shared_ptr<NimUploader> inner_;
};

TEST_F(MyStickersStateTest, APageClosedDuringTheUploadChangesNothingAfterwards)
{
    signInIm();
    auto watched = std::make_shared<WatchedUploader>(uploader);
    uploader = watched;
    int published = 0;
    catalog.addListener([&published] { ++published; });
    auto state = makeState();
    runTask(state->reload());
    ASSERT_EQ(published, 1);

    dialogs->chosen = {imageFile(QStringLiteral("dog.png"), QSize(300, 300), Qt::blue)};
    Started<void> adding(state->add());
    // The picture is made in a worker; the upload starts once it is back.
    ASSERT_TRUE(spinUntil([&] { return !watched->keys.isEmpty(); }));
    EXPECT_EQ(watched->keys.first(), QStringLiteral("sticker-") + QString::number(time.nowMicros()));
    EXPECT_EQ(watched->fileNames.first(), QStringLiteral("sticker.png"));
    state.reset();
    EXPECT_EQ(watched->cancelled, watched->keys) << "the closed page's upload is cancelled";

    finish(adding);
    for (int i = 0; i < 20; ++i) {
        time.advance(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_EQ(published, 1) << "the catalog is left as it was";
    EXPECT_TRUE(serverStickers().isEmpty()) << "nothing was registered";
}

} // namespace
} // namespace orvane::test
