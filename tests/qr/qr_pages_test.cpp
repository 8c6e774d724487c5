/*
 * Drives the page showing the user's own code and the scan page through their buttons, the
 * clipboard and the file picker. Cards are saved through a photo channel that writes into a
 * temporary folder, and the saved picture is read back as a code. Where the timing matters, a
 * OneShot holds a save, a pick or a read open until the test settles it, so the test can act in
 * between.
 */
#include "../friends/friends_fixture.h"

#include "core/async/one_shot.h"
#include "core/base/ovix_qr.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/pictures_folder/qr_album.h"
#include "qr/my_qr_page.h"
#include "qr/scan_qr_page.h"
#include "qr_read.h"
#include "shot.h"
#include "teams/qr_save_slot.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/qr_code_image.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

namespace orvane::test {
namespace {

class QrPagesTest : public FriendsFixture
{
protected:
    // Builds inputs with a working save. The task copies the shared pointer to the channel, so
    // saving does not depend on the fixture's member.
    MyQrInputs mine(const QString &accid, const std::optional<QString> &line)
    {
        MyQrInputs given;
        given.screens = screens();
        given.accid = accid;
        given.name = QStringLiteral("小林");
        given.accountLine = line;
        given.save = [channel = albumChannel](QByteArray png, QString name) {
            return saveQrPng(*channel, std::move(png), std::move(name));
        };
        return given;
    }

    // Has to stand before the channel: members are initialised in the order of their declaration,
    // and the channel takes this folder's path.
    QTemporaryDir album;
    std::shared_ptr<media::DesktopPhotoChannel> albumChannel =
        std::make_shared<media::DesktopPhotoChannel>(nullptr, album.path());
};

TEST_F(QrPagesTest, TheSavedCardReadsAsExactlyTheAddCodeOfTheUnchangedId)
{
    const QString accid = QStringLiteral("Ab9z");
    // The mixed case of the id must survive into the saved code, while the spaces around the
    // account line are cut before it is shown.
    auto *page = push(new MyQrPage(mine(accid, QStringLiteral("  lin@example.com "))));
    EXPECT_EQ(find<QLabel>(QStringLiteral("myQrAccountLine"))->text(), QStringLiteral("账号：lin@example.com"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("qr_my_card.png")));
    friendsClick(find(QStringLiteral("myQrSave")));
    ASSERT_TRUE(spinUntil([page] { return !page->saveSlot()->saving(); }));
    const QString fileName = qrAlbumFileName(accid, false);
    EXPECT_TRUE(toasts().contains(QStringLiteral("已保存到相册 ") + fileName)) << toasts().join(',').toStdString();
    const QImage saved(QDir(album.path()).filePath(fileName));
    ASSERT_FALSE(saved.isNull());
    keepShot(saved, QStringLiteral("qr_my_card_saved.png"));
    // Reads the code from the file on disk, so this covers drawing, capture and saving together.
    EXPECT_EQ(readQrText(saved), ovixAddQrData(accid));
}

TEST_F(QrPagesTest, ABlankAccountLineShowsNoRowAndTwoQuickPressesSaveOnce)
{
    int saves = 0;
    // Captured by copy below, yet settling this one releases the waiting save: the copies share
    // their state.
    OneShot answer;
    MyQrInputs given = mine(QStringLiteral("u1"), QStringLiteral("   "));
    given.save = [&saves, answer](QByteArray, QString name) -> QCoro::Task<QrAlbumResult> {
        ++saves;
        co_await answer;
        QrAlbumResult result;
        result.saved = true;
        result.savedName = name;
        co_return result;
    };
    auto *page = push(new MyQrPage(std::move(given)));
    EXPECT_FALSE(find(QStringLiteral("myQrAccountLine")));
    friendsClick(find(QStringLiteral("myQrSave")));
    // The first save is still held by the OneShot, so this press meets a page that is saving and
    // must not start another.
    friendsClick(find(QStringLiteral("myQrSave")));
    EXPECT_EQ(page->saveSlot()->button()->text(), QStringLiteral("保存中"));
    answer.settle();
    ASSERT_TRUE(spinUntil([page] { return !page->saveSlot()->saving(); }));
    EXPECT_EQ(saves, 1);
}

TEST_F(QrPagesTest, ACardThatCannotBeCapturedSaysSoAndSavesNothing)
{
    int saves = 0;
    MyQrInputs given = mine(QStringLiteral("u1"), std::nullopt);
    given.save = [&saves](QByteArray, QString) -> QCoro::Task<QrAlbumResult> {
        ++saves;
        co_return QrAlbumResult{};
    };
    // Never shown, never laid out: nothing to capture.
    MyQrPage page(std::move(given));
    // An empty frame gives no picture, so the slot stops before it calls the save function. It
    // must also leave the saving state again, or the button would stay blocked.
    page.saveSlot()->frame()->resize(0, 0);
    runTask(page.saveSlot()->save());
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(page.saveSlot()->saving());
}

TEST_F(QrPagesTest, TheScanPageTakesAPastedCodeAndOpensTheUsersCard)
{
    ScanQrPageInputs inputs;
    inputs.screens = screens();
    // The spaces must not reach the code: the card opened from here carries the data for "u1". The
    // blank name is replaced by "我".
    inputs.accid = QStringLiteral(" u1 ");
    inputs.displayName = QStringLiteral("  ");
    inputs.camera = false;
    auto *page = push(new ScanQrPage(std::move(inputs)));
    EXPECT_TRUE(find(QStringLiteral("scanFrame")));
    EXPECT_FALSE(page->camera());
    // A text that is no known code does not finish the page, so the picture pasted later can still
    // be taken.
    page->state()->detect({QStringLiteral("nope")});
    friendsPump();
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("qr_scan_page.png")));

    friendsClick(find(QStringLiteral("scanMyQr")));
    auto *card = dynamic_cast<MyQrPage *>(top());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->data(), ovixAddQrData(QStringLiteral("u1")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("myQrName"))->text(), QStringLiteral("我"));
    stack->pop();
    friendsPump();

    const std::optional<QrMatrix> matrix = encodeQrText(ovixAddQrData(QStringLiteral("u9")));
    ASSERT_TRUE(matrix);
    QImage picture(480, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The code is 400 pixels wide and starts at 40, which leaves a white border of 40 on each side
    // of the 480 pixels; readers need such a margin to find a code. The painter is a temporary, so
    // it has finished before the picture is copied.
    QPainter(&picture).drawImage(40, 40, renderQrImage(*matrix, 400));
    QGuiApplication::clipboard()->setImage(picture);
    page->paste();
    ASSERT_TRUE(spinUntil([page] { return page->state()->done(); }));
    EXPECT_EQ(page->state()->answer(), (OvixQr{OvixQr::Kind::AddQr, QStringLiteral("u9")}));
    // Once an answer is there, no further picture can be chosen.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("scanAlbum"))->isEnabled());
}

// Another program offers a copied picture encoded: the page reads those bytes.
TEST_F(QrPagesTest, TheScanPageReadsAnEncodedPastedPicture)
{
    ScanQrPageInputs inputs;
    inputs.screens = screens();
    inputs.accid = QStringLiteral("u1");
    inputs.camera = false;
    auto *page = push(new ScanQrPage(std::move(inputs)));
    const std::optional<QrMatrix> matrix = encodeQrText(ovixAddQrData(QStringLiteral("u4")));
    ASSERT_TRUE(matrix);
    QImage picture(480, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).drawImage(40, 40, renderQrImage(*matrix, 400));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto *data = new QMimeData;
    // The clipboard gets encoded PNG bytes and no QImage, unlike in the test before.
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    page->paste();
    ASSERT_TRUE(spinUntil([page] { return page->state()->done(); }));
    EXPECT_EQ(page->state()->answer(), (OvixQr{OvixQr::Kind::AddQr, QStringLiteral("u4")}));
}

// The steps have to come in this order: the pick ends, the temporary file's path is handed to the
// reader, the page is closed, and only then the reader answers. This makes the rest of the read
// run after its page is gone.
TEST_F(QrPagesTest, AScanPageClosedWhileAPictureIsReadGoesQuietlyAndLeavesNoFile)
{
    OneShot picked;
    QString temp;
    ScanQrPageInputs inputs;
    inputs.screens = screens();
    inputs.camera = false;
    inputs.ports.pick = [picked](QString) -> QCoro::Task<std::optional<PickedLocalFile>> {
        co_await picked;
        PickedLocalFile file;
        file.name = QStringLiteral("a.png");
        file.bytes = QByteArray("not really a picture");
        co_return file;
    };
    OneShot read;
    inputs.ports.readFile = [read, &temp](QString path) -> QCoro::Task<std::optional<QStringList>> {
        // Keeps the path, as the test has no other way to learn which file was written for the
        // reader.
        temp = path;
        co_await read;
        co_return QStringList{};
    };
    // A QPointer turns null when the page is deleted, which is how the test sees that closing
    // really destroyed it while the read was pending.
    QPointer<ScanQrPage> page = push(new ScanQrPage(std::move(inputs)));
    friendsClick(find(QStringLiteral("scanAlbum")));
    EXPECT_TRUE(page->state()->albumBusy());
    picked.settle();
    friendsPump();
    // Shows that the reader was reached; with an empty path the last check would prove nothing.
    ASSERT_FALSE(temp.isEmpty());
    stack->pop();
    friendsPump();
    EXPECT_FALSE(page);
    read.settle();
    friendsPump();
    // The file must be removed even though the page that asked for it no longer exists.
    EXPECT_FALSE(QFile::exists(temp));
}

} // namespace
} // namespace orvane::test
