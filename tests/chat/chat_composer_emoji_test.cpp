/*
 * Exercises the recent-emoji list from its text form up to the widgets that show it. The first
 * tests take the list functions, the category table and the store by themselves. The panel tests
 * then build pickers on a store whose backing storage the test controls, and simulate clicks to
 * see what reaches the callbacks, the recent list and the storage. Loads and saves finish
 * asynchronously, so tests wait for a state or run the event loop before checking results. The
 * last tests cover the grid arithmetic and save rendered pictures for viewing.
 */
#include "ui/theme/app_colors.h"
#include "chat/composer/emoji_recent_store.h"
#include "chat/composer/ovix_emoji_data.h"
#include "chat/composer/ovix_emoji_picker.h"
#include "chat/composer/win_emoji_popover.h"
#include "platform/memory_secure_storage.h"
#include "read_gated_storage.h"
#include "run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Splits only at spaces, so an emoji followed by a variation selector stays one entry.
QStringList emojiOf(const char *spaced)
{
    return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Entries are consecutive code points from U+1F600, so a shorter list is always the start of a
// longer one. The cap checks rely on that when they compare 40 entries with the first 32.
QStringList distinctEmoji(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromUcs4(std::u32string(1, char32_t(0x1F600 + i)).c_str()));
    return list;
}

TEST(ChatComposerEmojiRecent, PushDecodeAndCap)
{
    // An emoji already in the list moves to the front instead of appearing twice.
    EXPECT_EQ(pushEmojiRecent(emojiOf("😀 😂 🙂"), QStringLiteral("😂")), emojiOf("😂 😀 🙂"));
    const QStringList full = distinctEmoji(32);
    // The list is already at the cap of 32, so adding a new emoji pushes out full[31] and leaves
    // full[30] last.
    const QStringList pushed = pushEmojiRecent(full, QStringLiteral("👍"));
    ASSERT_EQ(pushed.size(), 32);
    EXPECT_EQ(pushed.first(), QStringLiteral("👍"));
    EXPECT_EQ(pushed.last(), full[30]) << "the oldest drops out";

    // The four pieces include one empty and one repeated, which leaves two entries in their
    // original order.
    EXPECT_EQ(decodeEmojiRecent(QString::fromUtf8("😀,,😀,😂")), emojiOf("😀 😂"));
    EXPECT_EQ(decodeEmojiRecent(encodeEmojiRecent(distinctEmoji(40))), distinctEmoji(32));
    EXPECT_TRUE(decodeEmojiRecent(std::nullopt).isEmpty());
    EXPECT_TRUE(decodeEmojiRecent(QString()).isEmpty());
    EXPECT_EQ(encodeEmojiRecent(emojiOf("😀 ❤️")), QString::fromUtf8("😀,❤️"));
}

TEST(ChatComposerEmojiRecent, CategoriesKeepTheirSelectors)
{
    const QList<OvixEmojiCategory> &categories = ovixEmojiCategories();
    ASSERT_EQ(categories.size(), 8);
    EXPECT_EQ(categories[0].emoji.size(), 56);
    EXPECT_EQ(categories[1].emoji.size(), 31);
    // Written as bytes so that the trailing selector, EF B8 8F, is visible; it can't be seen in a
    // plain literal.
    EXPECT_EQ(categories[1].emoji.last(), QString::fromUtf8("\xF0\x9F\x96\x90\xEF\xB8\x8F")) << "🖐 with U+FE0F";
    EXPECT_EQ(categories[2].emoji.first(), QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F")) << "❤ with U+FE0F";
    EXPECT_EQ(categories[6].emoji.mid(0, 3), emojiOf("🚗 🚕 🚙"));
    EXPECT_EQ(categories[7].label, QStringLiteral("物品符号"));
}

TEST(ChatComposerEmojiRecent, StoreIsSharedAndSurvivesStorageFailures)
{
    // The test keeps its own handle on the storage, so it can inspect values and switch on
    // failures underneath the store.
    auto storage = std::make_shared<MemorySecureStorage>();
    EmojiRecentStore store(storage);
    EXPECT_TRUE(runTask(store.load()).isEmpty());
    runTask(store.save(emojiOf("😂 😀")));
    EXPECT_EQ(storage->values().value(QStringLiteral("emoji_recent")), QString::fromUtf8("😂,😀"))
        << "one key for every account, no prefix";

    storage->setFailReads(true);
    EXPECT_EQ(runTask(store.load()), emojiOf("😂 😀")) << "later panels read the copy";

    storage->setFailWrites(true);
    // Reads are still failing here as well, so the new order can only come from the store's own
    // copy.
    runTask(store.save(emojiOf("🙂 😂 😀")));
    EXPECT_EQ(runTask(store.load()), emojiOf("🙂 😂 😀")) << "a failed write keeps the new order";

    // A fresh store has no copy to fall back on, although the storage still holds the earlier
    // list.
    EmojiRecentStore broken(storage);
    EXPECT_TRUE(runTask(broken.load()).isEmpty()) << "a failed read gives an empty list";
}

// Panels are children of host and are destroyed with it. Their callbacks append to picked and
// stickersSent, so a test can tell an emoji pick from a sticker pick.
class ChatComposerEmojiPanel : public ::testing::Test
{
protected:
    OvixEmojiPicker *panel(EmojiRecentStore &from, QList<StickerItem> stickers = {})
    {
        auto *made = new OvixEmojiPicker({[this](QString emoji) { picked.append(emoji); }, std::move(stickers),
                                          [this](StickerItem sticker) { stickersSent.append(sticker); }},
                                         SkinPalette::snow(), from, &host);
        made->setFixedWidth(360);
        host.resize(360, 260);
        host.show();
        return made;
    }

    // Takes the cell position from the grid's current geometry, so the page has to be laid out
    // first; callers run the event loop before clicking.
    void clickCell(OvixEmojiGrid *grid, int index)
    {
        const QPoint centre = grid->geometryNow().cellRect(index).center().toPoint();
        QTest::mouseClick(grid, Qt::LeftButton, {}, centre);
    }

    QWidget host;
    QStringList picked;
    QList<StickerItem> stickersSent;
};

TEST_F(ChatComposerEmojiPanel, NothingStoredMovesToCommonUnlessATabWasTapped)
{
    // The gate holds the read back, so the panel can be checked in its state before the load
    // finishes.
    auto storage = std::make_shared<ReadGatedStorage>();
    EmojiRecentStore store(storage);
    OvixEmojiPicker *first = panel(store);
    // The recent page plus the eight categories. Category i is therefore page i + 1, and the
    // common emoji are page 1.
    ASSERT_EQ(first->pages().size(), 9);
    EXPECT_EQ(first->pages()[0].key, QStringLiteral("recent"));
    EXPECT_EQ(first->pages()[0].emoji, ovixEmojiCategories()[0].emoji) << "the common emoji stand in";
    EXPECT_EQ(first->selected(), 0);
    storage->open();
    ASSERT_TRUE(spinUntil([&] { return first->selected() == 1; }));
}

TEST_F(ChatComposerEmojiPanel, ATappedTabWinsOverTheLoad)
{
    auto storage = std::make_shared<ReadGatedStorage>();
    EmojiRecentStore store(storage);
    OvixEmojiPicker *made = panel(store);
    QTest::mouseClick(made->tab(4), Qt::LeftButton);
    EXPECT_EQ(made->selected(), 4);
    storage->open();
    // The expected result is that nothing changes, so there is no state to wait for; these rounds
    // give the released load a chance to run.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(made->selected(), 4);
}

TEST_F(ChatComposerEmojiPanel, AStoredListStaysOnRecentAndPicksMoveToTheFront)
{
    auto storage = std::make_shared<MemorySecureStorage>(
        QMap<QString, QString>{{QStringLiteral("emoji_recent"), QString::fromUtf8("😀,😂,🙂")}});
    EmojiRecentStore store(storage);
    OvixEmojiPicker *made = panel(store);
    ASSERT_TRUE(spinUntil([&] { return !made->recent().isEmpty(); }));
    EXPECT_EQ(made->selected(), 0);
    EXPECT_EQ(made->pages()[0].emoji, emojiOf("😀 😂 🙂"));

    QCoreApplication::processEvents();
    // Cell 1 holds 😂, so the pick should turn 😀 😂 🙂 into 😂 😀 🙂.
    clickCell(made->grid(0), 1);
    EXPECT_EQ(picked, emojiOf("😂"));
    EXPECT_EQ(made->recent(), emojiOf("😂 😀 🙂"));
    // The panel's list changes at once but the save may finish later, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return storage->values().value(QStringLiteral("emoji_recent")) == QString::fromUtf8("😂,😀,🙂"); }));

    // Another panel of the process sees the same list.
    OvixEmojiPicker *again = panel(store);
    ASSERT_TRUE(spinUntil([&] { return !again->recent().isEmpty(); }));
    EXPECT_EQ(again->recent(), emojiOf("😂 😀 🙂"));
}

TEST_F(ChatComposerEmojiPanel, TheCustomPageComesAndGoesWithTheStickers)
{
    EmojiRecentStore store(std::make_shared<MemorySecureStorage>());
    OvixEmojiPicker *made = panel(store);
    EXPECT_EQ(made->pages().size(), 9);
    EXPECT_EQ(made->findChild<QWidget *>(QStringLiteral("chatEmojiTab-custom")), nullptr);

    const QList<StickerItem> stickers{{7, QStringLiteral("https://files.example/7.png")},
                                      {8, QStringLiteral("https://files.example/8.png")}};
    QStringList asked;
    // Set before the stickers, so that their requests go through this recorder. The URL is taken
    // by value, which keeps it alive in the coroutine.
    made->setStickerPictures([&asked](QString url) -> QCoro::Task<QImage> {
        asked.append(url);
        co_return QImage(); // a picture that fails leaves its cell empty
    });
    made->setStickers(stickers);
    ASSERT_EQ(made->pages().size(), 10);
    EXPECT_EQ(asked, (QStringList{stickers[0].url, stickers[1].url}));
    ASSERT_TRUE(spinUntil([&] { return made->findChild<QWidget *>(QStringLiteral("chatEmojiTab-custom")); }));
    // Pages 0 to 8 are recent and the eight categories, so the custom page is index 9, the last
    // one.
    made->go(9);
    QCoreApplication::processEvents();
    clickCell(made->grid(9), 1);
    EXPECT_EQ(stickersSent, QList<StickerItem>{stickers[1]});
    EXPECT_TRUE(picked.isEmpty()) << "stickers stay out of the recent list";

    // Page 9 is still selected when it disappears, so the selection has to move to a page that
    // exists.
    made->setStickers({});
    EXPECT_EQ(made->pages().size(), 9);
    EXPECT_EQ(made->selected(), 8) << "the selection moves to the last category";
}

TEST(ChatComposerEmojiGrid, CellsAreAtMost44Wide)
{
    // 360 / 44 is about 8.2, which rounds up to 9 columns of 40 each; 56 emoji then need 7 rows.
    const EmojiGridGeometry geometry = EmojiGridGeometry::of(360, 56);
    EXPECT_EQ(geometry.columns, 9);
    EXPECT_DOUBLE_EQ(geometry.cell, 40);
    EXPECT_EQ(geometry.rows(), 7);
    // x = 45 lies past the first 40-wide cell. The next point, y = 281, is just below the seven
    // rows, which end at 280, so it hits no cell.
    EXPECT_EQ(geometry.indexAt(QPointF(45, 5)), 1);
    EXPECT_EQ(geometry.indexAt(QPointF(5, 7 * 40 + 1)), -1);
    // 352 is exactly 8 × 44, so no ninth column is added.
    EXPECT_EQ(EmojiGridGeometry::of(352, 10).columns, 8);
}

// Where a test leaves the picture of what it rendered, for people to look at.
QString composerPicturePath(const QString &name)
{
    // Uses the test program's own directory, so the result doesn't depend on the working
    // directory. It must be writable, or the save checks fail.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

TEST(ChatComposerEmojiShots, PanelAndPopover)
{
    auto storage = std::make_shared<MemorySecureStorage>(
        QMap<QString, QString>{{QStringLiteral("emoji_recent"), QString::fromUtf8("😂,👍,❤️,🎉,😭,🙏")}});
    EmojiRecentStore store(storage);

    // Declared after the store, so it is destroyed before the store it refers to.
    OvixEmojiPicker inline_({}, SkinPalette::snow(), store);
    inline_.resize(400, OvixEmojiPicker::kHeight);
    inline_.show();
    // Without this wait the picture could be taken before the stored emoji are shown.
    ASSERT_TRUE(spinUntil([&] { return !inline_.recent().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inline_.grab().save(composerPicturePath(QStringLiteral("chat_composer_emoji_panel.png"))));
    inline_.go(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(inline_.grid(1)->height(), inline_.grid(1)->geometryNow().height()) << "the page scrolls to its last row";
    EXPECT_TRUE(inline_.grab().save(composerPicturePath(QStringLiteral("chat_composer_emoji_common.png"))));

    // The popover over a chat window whose composer holds the emoji tool.
    QWidget window;
    window.resize(520, 560);
    window.setAutoFillBackground(true);
    QPalette background = window.palette();
    background.setColor(QPalette::Window, SkinPalette::snow().barBg);
    window.setPalette(background);
    auto *composer = new QWidget(&window);
    // The popover is given this name and the tool's name rather than pointers, so they must match
    // the strings passed to it below.
    composer->setObjectName(QStringLiteral("composer"));
    composer->setGeometry(0, 420, 520, 140);
    composer->setAutoFillBackground(true);
    QPalette white = composer->palette();
    white.setColor(QPalette::Window, Qt::white);
    composer->setPalette(white);
    auto *tool = new QWidget(composer);
    tool->setObjectName(QStringLiteral("emojiTool"));
    // Relative to the composer, which starts at y = 420, so the tool's top edge is at 428 in the
    // window.
    tool->setGeometry(16, 8, 28, 28);
    tool->setAutoFillBackground(true);
    QPalette grey = tool->palette();
    grey.setColor(QPalette::Window, SkinPalette::snow().neutralFill);
    tool->setPalette(grey);
    auto *picker = new OvixEmojiPicker({}, SkinPalette::snow(), store);
    picker->setFramed(false);
    auto *popover = new WinEmojiPopover(QStringLiteral("emojiTool"), QStringLiteral("composer"), [] {}, picker, &window,
                                        SkinPalette::snow());
    window.show();
    popover->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(popover->placed());
    // The top is 428 - 4 - 270 = 154, so the popover's bottom edge, 424, sits 4 above the tool.
    EXPECT_EQ(popover->frame(), (EmojiPopoverFrame{8, 428 - 4 - 270, 360, 270}));
    EXPECT_TRUE(window.grab().save(composerPicturePath(QStringLiteral("chat_composer_emoji_popover.png"))));
}

} // namespace
} // namespace orvane::test
