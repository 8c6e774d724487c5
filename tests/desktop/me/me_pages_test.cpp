/*
 * Tests the me pane, its menu, the settings page and the avatar upload, both inside a full desktop
 * shell and as separate state objects. The shell tests click widgets found by key and then read
 * the list state and the widgets that replaced the old ones; a shared counter shows when the
 * profile is loaded again. The state tests run coroutines to their end with runTask and compare
 * the resulting lines, notes and errors. The avatar tests feed files through a scripted picker and
 * record the bytes that reach the upload action.
 */
#include "core/base/image_dimensions.h"
#include "desktop/panes/me/dsk_about_pane.h"
#include "desktop/panes/me/dsk_me_avatar.h"
#include "desktop/panes/me/dsk_me_home.h"
#include "desktop/panes/me/dsk_me_home_state.h"
#include "desktop/panes/me/dsk_me_menu.h"
#include "desktop/panes/me/dsk_settings_page.h"
#include "desktop/panes/me/dsk_settings_state.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_shell_view.h"
#include "desktop/shell/dsk_stage.h"
#include "me_pages_fixture.h"
#include "core/api/io_core_client.h"
#include "core/records/sticker_catalog.h"
#include "fake_server.h"
#include "stickers/my_stickers_page.h"
#include "run_task.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Gives a null image without suspending, so the asking sticker cell gets its failed answer
// straight away.
QCoro::Task<QImage> mePagesNoPicture() { co_return QImage(); }

// The shell at the main window's size with a settings board that counts its profile loads.
class MePagesShellTest : public ::testing::Test {
protected:
    // Every call builds a new value over the same ports and the same counter. Passing the result
    // to setInputs therefore imitates a rebuild with unchanged content, and loads before and after
    // it add up in one place.
    DskDesktopShell inputs()
    {
        DskDesktopShell shell;
        shell.ports = ports;
        DskSettingsBoard board;
        board.session = mePagesSession(QStringLiteral("me@example.test"));
        // The loader holds its own shared pointer and not the fixture, so the counter stays valid
        // for as long as a copy of the board does.
        auto loads = profileLoads;
        board.loadProfile = [loads]() -> QCoro::Task<ProfileInfo> {
            ++*loads;
            co_return mePagesProfile(QStringLiteral("林晓"));
        };
        shell.settings = board;
        return shell;
    }

    void SetUp() override
    {
        ports = createDskPortsFor();
        view = std::make_unique<DskDesktopShellView>(inputs());
        view->resize(1024, 620);
        view->show();
        QCoreApplication::processEvents();
    }

    // Pane classes carry no meta-object of their own: found by key, then cast.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        // Null means either that the key is missing or that the widget is of another type.
        return dynamic_cast<T *>(view->findChild<QWidget *>(key));
    }

    void click(const QString &key)
    {
        auto *target = find(key);
        // A fatal assertion leaves only this helper. When the key is missing the failure is
        // recorded, but the calling test goes on with its next line.
        ASSERT_NE(target, nullptr) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QCoreApplication::processEvents();
    }

    DskPorts ports;
    std::shared_ptr<int> profileLoads = std::make_shared<int>(0);
    // Declared last so that the view is destroyed before the ports and the counter it was built
    // on.
    std::unique_ptr<DskDesktopShellView> view;
};

TEST_F(MePagesShellTest, RailAvatarOpensTheMeHomeWithTheMenuInTheListColumn)
{
    click(QStringLiteral("dsk-nav-avatar"));
    EXPECT_EQ(view->state().list().pane(), DskPane::me);
    ASSERT_NE(find(QStringLiteral("dsk-me-home")), nullptr);
    // Searched under the list column and not the whole view, which proves where the menu was
    // placed.
    ASSERT_NE(view->listColumn()->findChild<QWidget *>(QStringLiteral("dsk-me-menu")), nullptr);
    // The name is filled in by a coroutine, and the label itself may not exist on the first
    // checks, so both are tested on each turn.
    ASSERT_TRUE(spinUntil([&] {
        auto *name = find<QLabel>(QStringLiteral("dsk-me-name"));
        return name && name->text() == QStringLiteral("林晓");
    }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-me-account"))->text(), QStringLiteral("账号：me@example.test"));
    // The board has no upload action: the avatar is no button.
    EXPECT_EQ(find(QStringLiteral("dsk-me-avatar")), nullptr);
}

TEST_F(MePagesShellTest, MenuRowsWithoutADesktopPageShowTheirGap)
{
    struct Case {
        const char *row;
        const char *key;
        const char *text;
    };
    const Case cases[] = {{"dsk-me-emoji", "dsk-emoji-empty", "桌面暂未开放表情"},
                          {"dsk-me-feedback", "dsk-feedback-empty", "桌面暂未开放反馈建议"},
                          {"dsk-me-favorites", "dsk-favorites-empty", "还没有收藏"}};
    click(QStringLiteral("dsk-nav-avatar"));
    // The rows are clicked one after another without returning to the home, so the menu has to
    // stay in place while the section beside it changes. Each step also checks that the home is
    // gone, not merely covered by the gap text.
    for (const Case &c : cases) {
        click(QString::fromUtf8(c.row));
        auto *gap = find<QLabel>(QString::fromUtf8(c.key));
        ASSERT_NE(gap, nullptr) << c.key;
        EXPECT_EQ(gap->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(find(QStringLiteral("dsk-me-home")), nullptr) << c.row;
    }
}

// With a signed-in client the "表情" entry is the user's own stickers page, loaded at once.
TEST_F(MePagesShellTest, EmojiRowShowsTheOwnStickersPageWhenSignedIn)
{
    // The catalog is one instance for the whole process. It is reset before the test so that
    // earlier items cannot satisfy the checks, and again at the end so that sticker 41 does not
    // reach later tests.
    StickerCatalog::resetInstance();
    FakeServer api;
    // The picture's address is the fake server's own, which has none: the board's picture
    // source is asked for it, finds nothing, and the cell shows its mark.
    api.on(QStringLiteral("GET /api/v1/me/stickers"),
           FakeReply::ok(R"([{"id":41,"url":")" + api.baseUrl().toUtf8() + R"(/s/41.png"}])"));
    DskDesktopShell shell = inputs();
    DskMomentsBoard board;
    board.client = std::make_shared<IoCoreClient>(api.baseUrl());
    board.session = mePagesSession(QStringLiteral("me@example.test"));
    auto asked = std::make_shared<QStringList>();
    // A plain lambda that notes the address at once and returns the task of a separate coroutine,
    // so the capture is not needed after the call.
    board.stickerPictures = [asked](QString url) {
        asked->append(url);
        return mePagesNoPicture();
    };
    shell.moments = board;
    // SetUp has already shown the shell without a client. The new inputs must be in place before
    // the emoji row is clicked, or the row would lead to the gap text.
    view->setInputs(shell);
    QCoreApplication::processEvents();

    click(QStringLiteral("dsk-nav-avatar"));
    click(QStringLiteral("dsk-me-emoji"));
    auto *page = find<MyStickersPage>(QStringLiteral("stickers-page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(find(QStringLiteral("dsk-emoji-empty")), nullptr);
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("sticker-cell-41")) != nullptr; }));
    // The session's token is "tok", so the first request has to carry "Bearer tok".
    EXPECT_EQ(api.requests().first().header("authorization"), "Bearer " + board.session.token.toUtf8());
    auto *cell = find<StickerCell>(QStringLiteral("sticker-cell-41"));
    EXPECT_TRUE(spinUntil([&] { return cell->failed(); })) << "a picture that cannot be had shows the mark";
    EXPECT_EQ(*asked, QStringList{api.baseUrl() + QStringLiteral("/s/41.png")}) << "through the board's source";
    // Fatal, because the next line dereferences the list.
    ASSERT_TRUE(StickerCatalog::instance().items());
    EXPECT_EQ(StickerCatalog::instance().items()->size(), 1);
    StickerCatalog::resetInstance();
}

TEST_F(MePagesShellTest, AboutRowShowsTheAboutPaneAndSettingsRowSwitchesPane)
{
    click(QStringLiteral("dsk-nav-avatar"));
    click(QStringLiteral("dsk-me-about"));
    EXPECT_EQ(view->state().list().meSection(), QStringLiteral("about"));
    auto *pane = find<DskAboutPane>(QStringLiteral("dsk-about-pane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->accessibleName(), QStringLiteral("检查更新"));
    EXPECT_NE(find(QStringLiteral("dsk-about-page")), nullptr);
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("dsk-me-about"))->text(), QStringLiteral("关于"));

    click(QStringLiteral("dsk-me-settings"));
    EXPECT_EQ(view->state().list().pane(), DskPane::settings);
    // Moving to the settings pane also clears the me section, so "about" is not left selected
    // behind it.
    EXPECT_EQ(view->state().list().meSection(), std::nullopt);
    EXPECT_NE(find(QStringLiteral("dsk-settings-rail")), nullptr);
    EXPECT_NE(find(QStringLiteral("dsk-settings-page")), nullptr);
}

TEST_F(MePagesShellTest, MeHomeIsKeptAcrossRebuildsAndLoadsAgainOnANewVisit)
{
    // The rail loads the profile once for its own avatar when the shell shows.
    const int base = *profileLoads;
    click(QStringLiteral("dsk-nav-avatar"));
    ASSERT_TRUE(spinUntil([&] { return *profileLoads == base + 1; }));
    // A QPointer turns null when its widget is destroyed. Had the rebuild replaced the page, the
    // comparison below would set a new widget against null and fail, even if the new one reused
    // the old address.
    QPointer<QWidget> home = find<DskMeHome>(QStringLiteral("dsk-me-page"));
    view->setInputs(inputs());
    QCoreApplication::processEvents();
    EXPECT_EQ(find<DskMeHome>(QStringLiteral("dsk-me-page")), home.data());
    // The wait above ends as soon as the count is reached, so this later check is what catches a
    // surplus load caused by the rebuild.
    EXPECT_EQ(*profileLoads, base + 1);

    // Choosing another section ends the visit, and the avatar click starts a new one. With a base
    // of 1 the counter goes to 2 on the first visit, stays at 2 across the rebuild and reaches 3
    // here.
    click(QStringLiteral("dsk-me-emoji"));
    click(QStringLiteral("dsk-nav-avatar"));
    ASSERT_TRUE(spinUntil([&] { return *profileLoads == base + 2; }));
}

TEST_F(MePagesShellTest, SettingsPageKeepsItsStateAcrossGroupsButClosesTheEditor)
{
    view->state().list().openSettings();
    QCoreApplication::processEvents();
    auto *page = find<DskSettingsPage>(QStringLiteral("dsk-settings-page"));
    ASSERT_NE(page, nullptr);
    // Kept to show that switching groups reuses this very page, and to read its editor state after
    // the switches.
    QPointer<DskSettingsPage> kept(page);
    click(QStringLiteral("dsk-settings-profile"));
    EXPECT_TRUE(page->state().editorOpen());
    EXPECT_NE(find(QStringLiteral("dsk-settings-profile-back")), nullptr);

    click(QStringLiteral("dsk-settings-group-notify"));
    EXPECT_EQ(view->state().list().settingsSection(), QStringLiteral("notify"));
    EXPECT_EQ(find<DskSettingsPage>(QStringLiteral("dsk-settings-page")), kept.data());
    EXPECT_NE(find(QStringLiteral("dsk-settings-sound")), nullptr);
    // Back on the account group the plain name row must be showing: the editor was closed by
    // leaving, although the page object stayed the same.
    click(QStringLiteral("dsk-settings-group-account"));
    EXPECT_FALSE(kept->state().editorOpen());
    EXPECT_NE(find(QStringLiteral("dsk-settings-name")), nullptr);
    EXPECT_EQ(find(QStringLiteral("dsk-settings-profile-back")), nullptr);
}

TEST(MeMenu, LastRowFollowsTheHeldUpdate)
{
    // Declared before the menu, whose callback refers to it, so it outlives the menu.
    QStringList chosen;
    DskMeMenu menu(QStringLiteral("版本更新"), [&](const QString &id) { chosen.append(id); });
    const QList<DskMeEntry> entries = dskMeEntries(QStringLiteral("版本更新"));
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(menu.findChild<QAbstractButton *>(QStringLiteral("dsk-me-about"))->text(), QStringLiteral("版本更新"));
    // Only the text changes. The row keeps its id, which is why the lookup by "dsk-me-about" still
    // works and its click still reports "about".
    menu.setLastLabel(QStringLiteral("关于"));
    EXPECT_EQ(menu.findChild<QAbstractButton *>(QStringLiteral("dsk-me-about"))->text(), QStringLiteral("关于"));
    // Clicking in entry order makes the final comparison cover both the order of the seven entries
    // and the id each button reports.
    for (const DskMeEntry &entry : entries)
        menu.findChild<QAbstractButton *>(QStringLiteral("dsk-me-") + entry.id)->click();
    EXPECT_EQ(chosen,
              (QStringList{QStringLiteral("favorites"), QStringLiteral("moments"), QStringLiteral("emoji"),
                           QStringLiteral("phrases"), QStringLiteral("feedback"), QStringLiteral("settings"), QStringLiteral("about")}));
}

// The account line: the session's e-mail, else the card's, else the account id once settled.
TEST(MeHomeState, AccountLineFallsBackInOrder)
{
    struct Case {
        std::optional<QString> sessionEmail;
        bool hasLoad;
        std::optional<QString> cardEmail; // none with hasLoad: the load fails
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral(" me@a.test "), true, QStringLiteral("card@a.test"), QStringLiteral("账号：me@a.test")},
        {std::nullopt, true, QStringLiteral("card@a.test"), QStringLiteral("账号：card@a.test")},
        {std::nullopt, true, QStringLiteral("  "), QStringLiteral("账号：u1001")},
        {std::nullopt, true, std::nullopt, QStringLiteral("账号：u1001")},
        {std::nullopt, false, std::nullopt, QStringLiteral("账号：u1001")},
    };
    for (const Case &c : cases) {
        DskSettingsBoard board;
        board.session = mePagesSession(c.sessionEmail);
        if (c.hasLoad) {
            const auto email = c.cardEmail;
            board.loadEmail = [email]() -> QCoro::Task<std::optional<QString>> {
                // An absent address stands for a failing question here, so the state has to absorb
                // the exception and still settle on the account id.
                if (!email)
                    throw StateError(QStringLiteral("offline"));
                co_return email;
            };
        }
        DskMeHomeState state(board, nullptr);
        // The session's e-mail shows at once; anything else waits for the e-mail question.
        EXPECT_EQ(state.accountLine(), c.sessionEmail ? c.expected : QStringLiteral("账号："));
        runTask(state.start());
        EXPECT_EQ(state.accountLine(), c.expected);
    }
}

TEST(MeHomeState, SignedOutHomeNamesNobodyAndOffersNoAvatarChange)
{
    DskSettingsBoard board;
    // The board can upload but has no session, which shows that the action alone does not make the
    // avatar a button. Once a session is added below, the same home offers it.
    board.uploadAvatar = [](QByteArray) -> QCoro::Task<QString> { co_return QStringLiteral("https://x/a.jpg"); };
    DskMeHome home(board, nullptr, {}, nullptr, false);
    EXPECT_EQ(home.state().nameLine(), QStringLiteral("未登录"));
    EXPECT_EQ(home.state().glyph(), QStringLiteral("未"));
    EXPECT_EQ(home.findChild<QWidget *>(QStringLiteral("dsk-me-avatar")), nullptr);
    board.session = mePagesSession();
    home.setBoard(board);
    // This board has no profile loader, so a signed-in user without a nickname gets the generic
    // name.
    EXPECT_EQ(home.state().nameLine(), QStringLiteral("用户"));
    EXPECT_NE(home.findChild<QWidget *>(QStringLiteral("dsk-me-avatar")), nullptr);
}

class MeAvatarTest : public ::testing::Test {
protected:
    // Builds a signed-in board whose upload records the bytes first and only then asks `answer`
    // for the address. An answer that throws therefore still counts as an attempted upload, and
    // its exception reaches the caller through the task.
    DskSettingsBoard uploading(std::function<QString(QByteArray)> answer)
    {
        DskSettingsBoard board;
        board.session = mePagesSession();
        auto uploads = uploaded;
        board.uploadAvatar = [answer, uploads](QByteArray bytes) -> QCoro::Task<QString> {
            uploads->append(bytes);
            co_return answer(bytes);
        };
        return board;
    }

    QTemporaryDir dir;
    std::shared_ptr<MePagesPicker> picker = std::make_shared<MePagesPicker>();
    std::shared_ptr<QList<QByteArray>> uploaded = std::make_shared<QList<QByteArray>>();
};

TEST_F(MeAvatarTest, TiersAreCentredSquaresCutFromTheImage)
{
    // The source is smaller than 640 in both directions and not square, so the checks show that a
    // small picture is enlarged to the full tier and not refused.
    const std::optional<AvatarTiers> tiers = avatarTiersFromImageBytes(mePagesImage(300, 200));
    ASSERT_TRUE(tiers.has_value());
    EXPECT_EQ(imageDimensions(tiers->file640), std::optional<ImageSize>(ImageSize{640, 640}));
    EXPECT_EQ(imageDimensions(tiers->file256), std::optional<ImageSize>(ImageSize{256, 256}));
    EXPECT_EQ(validateAvatarTiers(*tiers), std::nullopt);
    // Bytes that are no image, and empty input, give an empty result and no exception. Turning
    // that into a message for the user is left to the picking step tested next.
    EXPECT_FALSE(avatarTiersFromImageBytes(QByteArray("just some words")).has_value());
    EXPECT_FALSE(avatarTiersFromImageBytes(QByteArray()).has_value());
}

TEST_F(MeAvatarTest, PickingGivesThe640TierOrAFailureText)
{
    picker->files = {mePagesWrite(dir, QStringLiteral("face.png"), mePagesImage(800, 600))};
    const std::optional<QByteArray> jpeg = runTask(dskPickAvatarJpeg(picker));
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(imageDimensions(*jpeg), std::optional<ImageSize>(ImageSize{640, 640}));
    // The picker's flag starts as true, so false proves that the avatar code asked for a single
    // file.
    EXPECT_FALSE(picker->lastMultiple);

    // The name ends in .jpg while the content is text: the refusal has to come from decoding the
    // bytes, not from the file suffix.
    picker->files = {mePagesWrite(dir, QStringLiteral("notes.jpg"), QByteArray("not an image at all"))};
    try {
        runTask(dskPickAvatarJpeg(picker));
        // Reached only if nothing was thrown. An exception of another type passes the handler and
        // fails the test as well.
        ADD_FAILURE() << "a text file passed as an image";
    } catch (const DskAvatarFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("这张图打不开，换一张试试"));
    }
    // A record of a file that was never written, which must give the text for a failed read and
    // not the one for an undecodable picture.
    picker->files = {DskPickedFile{QStringLiteral("gone.png"), dir.filePath(QStringLiteral("gone.png")), 1}};
    try {
        runTask(dskPickAvatarJpeg(picker));
        ADD_FAILURE() << "a missing file was read";
    } catch (const DskAvatarFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("没有读到图片"));
    }
    // An empty pick is how a cancelled dialog appears, and it yields no value instead of a
    // failure.
    picker->files.clear();
    EXPECT_EQ(runTask(dskPickAvatarJpeg(picker)), std::nullopt);
}

TEST_F(MeAvatarTest, MeHomeUploadsAndShowsTheOutcome)
{
    picker->files = {mePagesWrite(dir, QStringLiteral("face.png"), mePagesImage(300, 200))};
    DskMeHomeState ok(uploading([](QByteArray) { return QStringLiteral("https://cdn.test/a.jpg"); }), picker);
    runTask(ok.changeAvatar());
    ASSERT_EQ(uploaded->size(), 1);
    EXPECT_EQ(ok.avatarUrl(), QStringLiteral("https://cdn.test/a.jpg"));
    EXPECT_EQ(ok.note(), QStringLiteral("头像已更新"));
    EXPECT_EQ(ok.error(), std::nullopt);
    // The busy mark must be cleared after success as well as after the failures below, or the
    // state would go on looking occupied.
    EXPECT_FALSE(ok.busy());

    struct Case {
        QString thrown;
        QString shown;
    };
    // A usable exception text is shown as it is, while a blank one is replaced by the general
    // message, so the user is never given an empty error line.
    for (const Case &c : {Case{QStringLiteral("头像地址无效"), QStringLiteral("头像地址无效")},
                          Case{QStringLiteral("  "), QStringLiteral("头像没有更新")}}) {
        const QString thrown = c.thrown;
        DskMeHomeState failing(uploading([thrown](QByteArray) -> QString { throw StateError(thrown); }), picker);
        runTask(failing.changeAvatar());
        EXPECT_EQ(failing.error(), c.shown);
        EXPECT_EQ(failing.note(), std::nullopt);
        EXPECT_EQ(failing.avatarUrl(), std::nullopt);
        EXPECT_FALSE(failing.busy());
    }
}

TEST_F(MeAvatarTest, CancelledOrUnreadablePicksUploadNothing)
{
    DskMeHomeState state(uploading([](QByteArray) { return QStringLiteral("https://cdn.test/a.jpg"); }), picker);
    // The picker holds no files yet, so this run is a cancel: neither an error nor a note may
    // appear.
    runTask(state.changeAvatar());
    EXPECT_EQ(state.error(), std::nullopt);
    EXPECT_EQ(state.note(), std::nullopt);
    picker->files = {mePagesWrite(dir, QStringLiteral("a.txt"), QByteArray("plain words"))};
    // The same state object runs again, now with a text file. The error is set before anything is
    // uploaded, so the recorded list stays empty over both runs.
    runTask(state.changeAvatar());
    EXPECT_EQ(state.error(), QStringLiteral("这张图打不开，换一张试试"));
    EXPECT_TRUE(uploaded->isEmpty());
}

} // namespace
} // namespace orvane::test
