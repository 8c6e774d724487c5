// Stickers through the program's real main windows on the development server, whose IM file
// host serves a stored file only with the IM transfer token: Alice adds a picture on her own
// stickers page (me → 表情) through the program's file dialog and sees it there; her chat's
// emoji panel shows it on "自定义", and a tap on it sends it to Bob, whose chat shows it.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "chat/composer/ovix_emoji_grid.h"
#include "chat/composer/ovix_emoji_picker.h"
#include "chat/screens/chat_page.h"
#include "stickers/my_stickers_page.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

namespace orvane::test {
namespace {

using TwoUsersStickers = TwoUsersEndToEndTest;

// Answers the first visible widget of that name under the window's root, since hidden ones may
// carry the same name. Null means none is shown yet, which lets the waits below call it again and
// again until one appears.
template<typename T = QWidget>
T *stickersShown(const TwoUsersEngine &engine, const QString &name)
{
    for (auto *widget : engine.root->findChildren<T *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The dialog is a window of its own, so it is looked for among the application's top-level widgets
// and not by name under a user's root. Null again means not open yet.
QFileDialog *stickersFileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Compares channel by channel with a tolerance of 3, so small shifts from scaling or encoding
// still pass. Against the orange (250, 140, 30), a pixel of (247, 143, 30) matches, while (246,
// 140, 30) does not, its red being 4 off.
bool stickerColourNear(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

TEST_F(TwoUsersStickers, AStickerAddedOnTheStickersPageShowsOnTheEmojiPanelAndATapSendsItToThePeer)
{
    // The folder lives until the end of the test, so the picture is still on disk when the page
    // reads it for the upload.
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    // One flat colour fills the whole picture, so a single pixel from its middle is enough to
    // recognise it at any size.
    const QColor orange(250, 140, 30);
    const QString picture = disk.filePath(QStringLiteral("orange.png"));
    {
        QImage image(600, 400, QImage::Format_ARGB32);
        image.fill(orange);
        ASSERT_TRUE(image.save(picture, "PNG"));
    }
    const QString greeting = QStringLiteral("发个表情看看");
    registerAliceAndBob(greeting);
    // A fatal assertion inside a helper leaves only that helper. The macro turns it into a stop
    // here, before the windows are used.
    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());

    // Me → 表情 opens her own stickers page; "＋ 添加" picks the picture in the program's dialog.
    QWidget *avatar = nullptr;
    // The condition also fills the pointer, so once the wait succeeds it holds the widget that was
    // just seen visible.
    ASSERT_TRUE(waitFor([&] { return (avatar = stickersShown(*alice, QStringLiteral("dsk-nav-avatar"))) != nullptr; }));
    QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
    QWidget *entry = nullptr;
    ASSERT_TRUE(waitFor([&] { return (entry = stickersShown(*alice, QStringLiteral("dsk-me-emoji"))) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    MyStickersPage *page = nullptr;
    // The page has to be done loading as well as visible, so that the sticker count further down
    // is not read in the middle of the first load.
    ASSERT_TRUE(waitFor([&] {
        page = stickersShown<MyStickersPage>(*alice, QStringLiteral("stickers-page"));
        return page && !page->state().loading();
    })) << "the 表情 entry shows the stickers page";
    QWidget *add = stickersShown(*alice, QStringLiteral("stickers-add"));
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = stickersFileDialog()) != nullptr; })) << "the add opens a dialog";
    dialog->selectFile(picture);
    // QFileDialog's own accept is protected, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    // A count of one alone is not enough: the page must also have finished its work before the
    // sticker is read from its state.
    ASSERT_TRUE(waitFor([&] { return page->state().stickers().size() == 1 && !page->state().busy(); }))
        << "the sticker is uploaded and registered";
    const StickerItem sticker = page->state().stickers().first();
    // The cell's name ends in the sticker's id, so id 7 is looked up as "sticker-cell-7".
    auto *cell = page->findChild<StickerCell *>(QStringLiteral("sticker-cell-") + QString::number(sticker.id));
    ASSERT_TRUE(cell);
    // Waits for either outcome, so a picture that fails ends the wait at once and the screenshot
    // still records it. The verdict comes after the shot.
    EXPECT_TRUE(waitFor([&] { return cell->showsPicture() || cell->failed(); }));
    shoot(*alice, QStringLiteral("41-alice-stickers-page"));
    EXPECT_TRUE(cell->showsPicture()) << "the page shows the picture of " << sticker.url.toStdString()
                                      << ", not the broken mark";

    // Back in the chats, her composer's emoji tool opens the panel; "自定义" shows the picture.
    QWidget *messages = stickersShown(*alice, QStringLiteral("dsk-nav-messages"));
    ASSERT_TRUE(messages);
    QTest::mouseClick(messages, Qt::LeftButton, {}, messages->rect().center());
    // Bob's chat has to be open too, because the last part reads the picture from his list.
    ASSERT_NO_FATAL_FAILURE(openEachOther(greeting));
    ChatPage *alicesChat = openChat(*alice);
    auto *emojiTool = alicesChat->findChild<QWidget *>(QStringLiteral("dskComposerEmoji"));
    ASSERT_TRUE(emojiTool && emojiTool->isVisible()) << "the composer offers emoji";
    QTest::mouseClick(emojiTool, Qt::LeftButton, {}, emojiTool->rect().center());
    OvixEmojiPicker *panel = nullptr;
    QWidget *customTab = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // Both pointers are looked up again on each try, and the tab only once the panel is there,
        // so they come from the same successful look.
        panel = stickersShown<OvixEmojiPicker>(*alice, QStringLiteral("chatEmojiPanel"));
        customTab = panel ? stickersShown(*alice, QStringLiteral("chatEmojiTab-custom")) : nullptr;
        return customTab != nullptr;
    })) << "the panel opens with its 自定义 page";
    QTest::mouseClick(customTab, Qt::LeftButton, {}, customTab->rect().center());
    // The page's index is taken from the panel after the click instead of being assumed, and its
    // key confirms that the click landed on the custom page.
    const int custom = panel->selected();
    ASSERT_EQ(panel->pages().value(custom).key, QStringLiteral("custom"));
    OvixEmojiGrid *grid = panel->grid(custom);
    ASSERT_TRUE(grid);
    EXPECT_TRUE(waitFor([&] { return grid->showsPicture(0); })) << "the panel's cell shows the picture";
    shoot(*alice, QStringLiteral("42-alice-emoji-panel-custom"));

    // A tap sends it; Bob's open chat shows a picture in her orange.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->geometryNow().cellRect(0).center().toPoint());
    const QString imageAloud = QStringLiteral("对方：图片");
    ASSERT_TRUE(waitFor([&] { return !keyOfRowSaying(*bob, imageAloud).isEmpty(); }, std::chrono::seconds(60)))
        << "Bob's chat shows the sticker as a picture";
    // The row's key without its prefix names the message's other parts: "chatBubble-abc" leaves
    // "abc", and the picture is then "chatImage-abc".
    const QString image = keyOfRowSaying(*bob, imageAloud).mid(QStringLiteral("chatBubble-").size());
    // Kept outside the wait so the failure text can name the last colour seen. It stays 0 if the
    // picture never came into view.
    QRgb painted = 0;
    const bool shows = waitFor([&] {
        QListView *list = openChat(*bob)->list();
        // Scrolled on each try, as the list may grow while the picture loads and push the row out
        // of view.
        list->scrollToBottom();
        const std::optional<QRect> frame = partRect(*bob, QStringLiteral("chatImage-") + image);
        // The middle must lie inside the viewport, or the pixel read below would fall outside the
        // grabbed image.
        if (!frame || !list->viewport()->rect().contains(frame->center()))
            return false;
        painted = list->viewport()->grab().toImage().pixel(frame->center());
        return stickerColourNear(QColor(painted), orange);
    });
    shoot(*bob, QStringLiteral("43-bob-sees-sticker"));
    EXPECT_TRUE(shows) << "the bubble's middle is " << QColor(painted).name().toStdString();
}

} // namespace
} // namespace orvane::test
