/*
 * Checks the team QR card from its separate rules up to the finished page: who may share it, how
 * the album file is named, and how a save avoids files already there. The plain tests call those
 * functions directly, on a profile from qrTeam or a temporary folder. The page tests turn the same
 * profile into TeamQrInputs, swap in their own save step and then press the page's button. Saving
 * is asynchronous, so a test has to wait for the slot to stop saving before it looks at the disk.
 */
#include "../friends/friends_fixture.h"

#include "core/async/one_shot.h"
#include "core/base/brand.h"
#include "core/base/ovix_qr.h"
#include "qr_read.h"
#include "shot.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/pictures_folder/qr_album.h"
#include "run_task.h"
#include "teams/qr_save_slot.h"
#include "teams/team_qr_page.h"
#include "ui/kit/ovix_button.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orvane::test {
namespace {

// A save into `folder` through the desktop's photo channel, as the program saves into Pictures.
QrAlbumResult saveQrPngInto(const QString &folder, const QByteArray &bytes, const QString &name)
{
    // The channel is a local that the task works on, so the task has to run to its end here,
    // before the channel goes out of scope.
    media::DesktopPhotoChannel album({}, folder);
    return runTask(saveQrPng(album, bytes, name));
}

// The member under test, ov1, comes second, behind an owner. Code that took the first member's
// role instead of matching the accid would see an owner and let everybody share. The spaces around
// the name are there for the page to trim.
TeamProfile qrTeam(const QString &selfRole, const QString &extension)
{
    TeamProfile team;
    team.teamId = QStringLiteral("t42");
    team.name = QStringLiteral("  周末爬山  ");
    team.serverExtension = extension;
    TeamMemberInfo self;
    self.accid = QStringLiteral("ov1");
    self.role = selfRole;
    TeamMemberInfo other;
    other.accid = QStringLiteral("ov2");
    other.role = QStringLiteral("owner");
    team.members = {other, self};
    return team;
}

TEST(TeamQrShare, OrdinaryMembersShareOnlyWhileTheShareModeIs1)
{
    struct Case
    {
        QString role;
        QString extension;
        bool share;
    };
    // Only a plain member with the number 0 is refused. The string "0", another number, blank
    // text, an array and broken JSON all leave sharing on, and a manager or owner may share even
    // at 0.
    const QList<Case> cases = {
        {QStringLiteral("member"), QStringLiteral(R"({"share_mode":0})"), false},
        {QStringLiteral("member"), QStringLiteral(R"({"share_mode":1})"), true},
        {QStringLiteral("member"), QStringLiteral(R"({"share_mode":2})"), true},
        {QStringLiteral("member"), QStringLiteral(R"({"share_mode":"0"})"), true},
        {QStringLiteral("member"), QStringLiteral("  "), true},
        {QStringLiteral("member"), QStringLiteral("[0]"), true},
        {QStringLiteral("member"), QStringLiteral("{broken"), true},
        {QStringLiteral("manager"), QStringLiteral(R"({"share_mode":0})"), true},
        {QStringLiteral("owner"), QStringLiteral(R"({"share_mode":0})"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(teamQrCanShareCard(qrTeam(c.role, c.extension), QStringLiteral("ov1")), c.share)
            << c.role.toStdString() << " " << c.extension.toStdString();
}

TEST(QrAlbumFileName, KeepsLettersDigitsUnderscoresAndDashesUpTo32)
{
    const QString brand = Brand::current().id;
    // Characters outside the kept set are dropped, not replaced: "ab/c d!" becomes abcd, and
    // "../../etc" becomes etc, so no path survives. An id with nothing left becomes unknown, and
    // 40 letters are cut to 32.
    const QList<std::tuple<QString, bool, QString>> cases = {
        {QStringLiteral("ab/c d!"), true, QStringLiteral("-team-abcd.png")},
        {QStringLiteral("周末群"), true, QStringLiteral("-team-unknown.png")},
        {QString(40, QLatin1Char('x')), false, QStringLiteral("-user-") + QString(32, QLatin1Char('x')) + ".png"},
        {QStringLiteral("../../etc"), true, QStringLiteral("-team-etc.png")},
        {QStringLiteral("a_b-C9"), false, QStringLiteral("-user-a_b-C9.png")},
    };
    for (const auto &[id, team, tail] : cases)
        EXPECT_EQ(qrAlbumFileName(id, team), brand + tail) << id.toStdString();
}

TEST(QrAlbumSave, NeverWritesOverAFileOrOutsideTheFolder)
{
    QTemporaryDir album;
    ASSERT_TRUE(album.isValid());
    // The folder sits one level below the temporary root, so that a name that climbs out with ".."
    // would still land where this test can look for it.
    const QString folder = album.filePath(QStringLiteral("Pictures")); // made on first save
    const QByteArray first("first"), second("second");
    const QrAlbumResult saved = saveQrPngInto(folder, first, QStringLiteral("card.png"));
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.savedName, QStringLiteral("card.png"));
    const QrAlbumResult again = saveQrPngInto(folder, second, QStringLiteral("card.png"));
    EXPECT_EQ(again.savedName, QStringLiteral("card-2.png"));
    QFile kept(QDir(folder).filePath(QStringLiteral("card.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), first);

    // A link in the name's place is left alone, not followed.
    const QString target = album.filePath(QStringLiteral("elsewhere.png"));
    // The link's target does not exist, so a check that follows links would call the name free and
    // the write would create elsewhere.png. The name must count as taken, which gives
    // linked-2.png.
    ASSERT_TRUE(QFile::link(target, QDir(folder).filePath(QStringLiteral("linked.png"))));
    EXPECT_EQ(saveQrPngInto(folder, first, QStringLiteral("linked.png")).savedName, QStringLiteral("linked-2.png"));
    EXPECT_FALSE(QFile::exists(target));

    // A name that is a path, a bare ".." or empty is refused with the general failure text. It is
    // not repaired into a usable name.
    for (const QString &name : {QStringLiteral("../out.png"), QStringLiteral(".."), QString()}) {
        const QrAlbumResult refused = saveQrPngInto(folder, first, name);
        EXPECT_FALSE(refused.saved) << name.toStdString();
        EXPECT_EQ(refused.errorText, kQrAlbumSaveFailed);
    }
    EXPECT_FALSE(QFile::exists(album.filePath(QStringLiteral("out.png"))));
}

// Gives the page tests real inputs whose save step writes into a temporary album. The folder is
// declared before the channel because the channel's initialiser reads its path.
class TeamQrPageTest : public FriendsFixture
{
protected:
    TeamQrInputs inputs(const QString &role, const QString &extension)
    {
        TeamQrInputs given = teamQrInputsFor(qrTeam(role, extension), screens());
        // The lambda holds its own share of the channel, so the channel lives as long as the save
        // step does.
        given.save = [channel = albumChannel](QByteArray png, QString name) {
            return saveQrPng(*channel, std::move(png), std::move(name));
        };
        return given;
    }

    QTemporaryDir album;
    std::shared_ptr<media::DesktopPhotoChannel> albumChannel =
        std::make_shared<media::DesktopPhotoChannel>(nullptr, album.path());
};

TEST_F(TeamQrPageTest, ShareIsHiddenForAMemberWhenTheTeamForbidsItAndSaveIsAlwaysThere)
{
    auto *hidden = push(new TeamQrPage(inputs(QStringLiteral("member"), QStringLiteral(R"({"share_mode":0})"))));
    EXPECT_FALSE(hidden->shareButton());
    EXPECT_FALSE(find(QStringLiteral("teamShareCard")));
    EXPECT_TRUE(find(QStringLiteral("teamQrSave")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamQrName"))->text(), QStringLiteral("周末爬山"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_qr_member.png")));
    // The first page is popped and pumped away before the second is pushed, so the lookups by
    // object name below cannot be answered by the old page.
    stack->pop();
    friendsPump();

    // The team setting is the same as above and only the role differs, so the button's return is
    // down to the role.
    push(new TeamQrPage(inputs(QStringLiteral("manager"), QStringLiteral(R"({"share_mode":0})"))));
    auto *share = find<QAbstractButton>(QStringLiteral("teamShareCard"));
    ASSERT_TRUE(share);
    EXPECT_EQ(share->toolTip(), QStringLiteral("推荐（分享）名片"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_qr_manager.png")));
}

TEST_F(TeamQrPageTest, TheSavedCardReadsAsTheTeamsJoinCodeAndASecondSaveKeepsTheFirst)
{
    TeamQrInputs given = inputs(QStringLiteral("member"), QString());
    // The name is blanked after the inputs were built, so it is the page itself that has to fall
    // back to 群聊.
    given.name = QStringLiteral("   ");
    auto *page = push(new TeamQrPage(std::move(given)));
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamQrName"))->text(), QStringLiteral("群聊"));
    const QString fileName = qrAlbumFileName(QStringLiteral("t42"), true);
    EXPECT_EQ(page->saveSlot()->albumFileName(), fileName);

    friendsClick(find(QStringLiteral("teamQrSave")));
    ASSERT_TRUE(spinUntil([page] { return !page->saveSlot()->saving(); }));
    EXPECT_TRUE(toasts().contains(QStringLiteral("已保存到相册 ") + fileName)) << toasts().join(',').toStdString();
    const QString path = QDir(album.path()).filePath(fileName);
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    keepShot(saved, QStringLiteral("teams_qr_saved.png"));
    // The QR code is decoded from the file on disk, which proves that the saved picture can be
    // scanned, not just that a file was written.
    EXPECT_EQ(readQrText(saved), ovixJoinQrData(QStringLiteral("t42")));
    EXPECT_EQ(page->data(), ovixJoinQrData(QStringLiteral("t42")));

    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();
    // The second press asks for the same file name. The first file must keep its bytes, and the
    // folder must end with two files.
    friendsClick(find(QStringLiteral("teamQrSave")));
    ASSERT_TRUE(spinUntil([page] { return !page->saveSlot()->saving(); }));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), firstBytes);
    EXPECT_EQ(QDir(album.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(TeamQrPageTest, APressWhileSavingStartsNoSecondSaveAndAClosedPageSaysNothing)
{
    int saves = 0;
    // The album answers when the test settles this.
    OneShot album;
    TeamQrInputs given = inputs(QStringLiteral("owner"), QString());
    // What follows the co_await uses just the parameter and a local, which live in the coroutine's
    // own frame. The captures live in the lambda, which may be gone with the page by then, so
    // don't read them after the wait.
    given.save = [&saves, album](QByteArray, QString name) -> QCoro::Task<QrAlbumResult> {
        ++saves;
        co_await album;
        QrAlbumResult result;
        result.saved = true;
        result.savedName = name;
        co_return result;
    };
    auto *page = push(new TeamQrPage(std::move(given)));
    QrSaveSlot *slot = page->saveSlot();
    friendsClick(find(QStringLiteral("teamQrSave")));
    EXPECT_TRUE(slot->saving());
    EXPECT_EQ(slot->button()->text(), QStringLiteral("保存中"));
    friendsClick(find(QStringLiteral("teamQrSave")));
    // Calling save() directly goes round the button, so the slot itself must turn down a second
    // save, whatever state the button is in.
    slot->save();
    EXPECT_EQ(saves, 1);
    // The pointer clears itself when the page is deleted, which shows that the page is really gone
    // before the save is answered. The plain page and slot pointers must not be used after the
    // pop.
    QPointer<TeamQrPage> closing(page);
    stack->pop();
    friendsPump();
    EXPECT_FALSE(closing);
    // The save now succeeds with no page left to report it, so no toast may appear.
    album.settle();
    friendsPump();
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
} // namespace orvane::test
