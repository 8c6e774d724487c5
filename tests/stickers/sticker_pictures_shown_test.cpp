// Sticker pictures as the program shows them, over the development server and its IM file
// storage, whose files are served only with the IM transfer token: a sticker added on the
// stickers page shows its picture there and on the emoji panel's "自定义" page, through the
// run's sticker source; pages that go while pictures load leave the landings to end alone.
#include "stickers_fixture.h"

#include "chat/chat_run_services.h"
#include "chat/composer/emoji_recent_store.h"
#include "chat/composer/ovix_emoji_grid.h"
#include "chat/composer/ovix_emoji_picker.h"
#include "chat/media/chat_sticker_pictures.h"
#include "core/transport/public_download.h"
#include "im/send/nim_uploader.h"
#include "imsdk/nim_sdk.h"
#include "media/files/chat_file_cache.h"
#include "platform/memory_secure_storage.h"
#include "shot.h"
#include "shot_font.h"
#include "stickers/my_stickers_page.h"
#include "ui/kit/ovix_button.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QTest>

namespace orvane::test {
namespace {

class StickerPicturesShownTest : public StickersServerTest
{
protected:
    void SetUp() override
    {
        StickersServerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(signInIm());
        media::ChatFileServices services;
        services.storage = &im->sdk->storageService();
        services.timers = &time;
        services.root = cacheRoot.path();
        services.testHarness = false;
        run = createChatRunServices(services);
    }

    void TearDown() override
    {
        panel.reset();
        page.reset();
        run.reset();
        StickersServerTest::TearDown();
    }

    void openPage()
    {
        MyStickersPageOptions options;
        options.timers = &time;
        options.pictures = runStickerPictures(run, QSize(kStickerPictureBox, kStickerPictureBox));
        page = std::make_unique<MyStickersPage>(inputs(), theme, options);
        page->resize(420, 640);
        page->show();
    }

    void openPanel(const QList<StickerItem> &stickers)
    {
        OvixEmojiPickerInputs in;
        in.stickers = stickers;
        in.onSticker = [this](StickerItem sticker) { tapped.append(sticker); };
        panel = std::make_unique<OvixEmojiPicker>(in, theme.colours(), recent);
        panel->setStickerPictures(runStickerPictures(run, QSize(88, 88)));
        panel->resize(420, OvixEmojiPicker::kHeight);
        panel->show();
    }

    int customPage() const
    {
        for (int i = 0; i < panel->pages().size(); ++i)
            if (!panel->pages()[i].stickers.isEmpty())
                return i;
        return -1;
    }

    // Spins, moving the clock so the IM link's steps come, until the condition holds.
    bool settle(const std::function<bool()> &condition)
    {
        return spinUntil([&] {
            time.advance(std::chrono::milliseconds(20));
            return condition();
        }, std::chrono::seconds(30));
    }

    StickerCell *cell(qint64 id) const
    {
        return page->findChild<StickerCell *>(QStringLiteral("sticker-cell-") + QString::number(id));
    }

    // A picture stored in the account's IM storage, as the stickers page uploads one.
    QString storedPicture(QColor colour)
    {
        QImage image(120, 80, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Started<NimUploadMeta> upload(uploader->upload(png, QStringLiteral("sticker.png"), true,
                                                       QStringLiteral("sticker-") + colour.name()));
        EXPECT_TRUE(settle([&] { return upload.done(); }));
        return upload.value() ? upload.value()->url : QString();
    }

    QTemporaryDir cacheRoot;
    OvixTheme theme = ovixSnowTheme();
    EmojiRecentStore recent{std::make_shared<MemorySecureStorage>()};
    std::shared_ptr<ChatRunServices> run;
    std::unique_ptr<MyStickersPage> page;
    std::unique_ptr<OvixEmojiPicker> panel;
    QList<StickerItem> tapped;
};

TEST_F(StickerPicturesShownTest, AStickerAddedOnThePageShowsItsPictureThereAndOnThePanelsCustomPage)
{
    const ShotFont font;
    openPage();
    ASSERT_TRUE(settle([&] { return !page->state().loading(); }));

    // "＋ 添加" picks a picture; it is made a sticker, uploaded and registered.
    dialogs->chosen = {imageFile(QStringLiteral("cat.png"), QSize(600, 400), QColor(230, 120, 40))};
    auto *add = page->findChild<OvixButton *>(QStringLiteral("stickers-add"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    ASSERT_TRUE(settle([&] { return page->state().stickers().size() == 1 && !page->state().busy(); }));
    const StickerItem added = page->state().stickers().first();
    ASSERT_TRUE(added.url.startsWith(QStringLiteral("http://127.0.0.1:"))) << added.url.toStdString();
    // Why a plain fetch of the address is not enough: the host wants the transfer token.
    EXPECT_THROW(runTask(readPublicBytes(added.url, PublicDownloadOptions{})), std::exception);

    StickerCell *shown = cell(added.id);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(settle([&] { return shown->showsPicture() || shown->failed(); }));
    EXPECT_TRUE(shown->showsPicture()) << "the cell shows the picture, not the broken mark";
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("stickers_page_pictures.png")));

    // The panel of a chat page fed from the same list shows it on "自定义"; a tap sends it.
    openPanel(page->state().stickers());
    const int custom = customPage();
    ASSERT_GE(custom, 0);
    EXPECT_EQ(panel->pages()[custom].label, QStringLiteral("自定义"));
    panel->go(custom);
    OvixEmojiGrid *grid = panel->grid(custom);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(settle([&] { return grid->showsPicture(0); })) << "the panel's cell has the picture";
    QApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(*panel, QStringLiteral("emoji_panel_custom_pictures.png")));
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->geometryNow().cellRect(0).center().toPoint());
    EXPECT_EQ(tapped, QList<StickerItem>{added});
}

// Several stickers, the page and the panel going while their pictures are on the way: the
// landings end on their own, hold the run only meanwhile, and a new page finds them cached.
TEST_F(StickerPicturesShownTest, PagesThatGoWhilePicturesLoadLeaveTheLandingsToEndAlone)
{
    const QString first = storedPicture(QColor(40, 160, 90));
    const QString second = storedPicture(QColor(60, 90, 200));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    runTask(client->stickerAdd(account.token, first));
    runTask(client->stickerAdd(account.token, second));
    // An address on the file host that holds nothing: its cell shows the mark.
    const QString missing = first.left(first.indexOf(QLatin1Char('/'), 8)) +
                            QStringLiteral("/sticker/0123456789abcdef0123456789abcdef/none.png");
    runTask(client->stickerAdd(account.token, missing));

    openPage();
    ASSERT_TRUE(settle([&] { return page->state().stickers().size() == 3; }));
    openPanel(page->state().stickers());
    page.reset();
    panel.reset();

    // The run lives on in the landings only; it ends once the last of them has.
    const std::weak_ptr<ChatRunServices> weak = run;
    const QString cacheFolder = runTask(run->files->cacheDir());
    run.reset();
    EXPECT_TRUE(settle([&] { return weak.expired(); })) << "the landings end and let the run go";
    QStringList landed;
    for (QDirIterator it(cacheFolder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        landed.append(it.next());
    EXPECT_EQ(landed.size(), 2) << "both stored pictures landed whole: " << landed.join(' ').toStdString();

    // A page of a new run over the same cache shows them; the missing one shows the mark.
    media::ChatFileServices services;
    services.storage = &im->sdk->storageService();
    services.timers = &time;
    services.root = cacheRoot.path();
    services.testHarness = false;
    run = createChatRunServices(services);
    openPage();
    ASSERT_TRUE(settle([&] { return page->state().stickers().size() == 3; }));
    const QList<StickerItem> stickers = page->state().stickers();
    ASSERT_TRUE(settle([&] {
        for (const StickerItem &sticker : stickers)
            if (!cell(sticker.id) || (!cell(sticker.id)->showsPicture() && !cell(sticker.id)->failed()))
                return false;
        return true;
    }));
    for (const StickerItem &sticker : stickers) {
        SCOPED_TRACE(sticker.url.toStdString());
        EXPECT_EQ(cell(sticker.id)->showsPicture(), sticker.url != missing);
    }
}

} // namespace
} // namespace orvane::test
