/*
 * Exercises the desktop settings screen: the group rail, the shortcut table, the profile field
 * check, the page state and the page's widgets. Most cases drive a page state directly and use
 * runTask to finish its coroutines, while a board carries the session, the preference store and
 * the actions as plain functions, so a case can count calls or make one fail. The fixture keeps
 * its own pointers to the store and the picker, which lets a case check what was really written
 * apart from what the state reports. Widget cases find their children by object name. The last
 * case joins a shown window, a fake server and a hand-driven clock.
 */
#include "core/transport/core_exception.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/panes/me/dsk_profile_editor_rules.h"
#include "desktop/panes/me/dsk_settings_kit.h"
#include "desktop/panes/me/dsk_settings_page.h"
#include "desktop/panes/me/dsk_settings_rail.h"
#include "desktop/panes/me/dsk_settings_state.h"
#include "desktop/panes/me/dsk_settings_text.h"
#include "fake_server.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "manual_time.h"
#include "me_pages_fixture.h"
#include "platform/memory_secure_storage.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "run_task.h"
#include "shot.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(SettingsRail, ListsTheFiveGroupsAndSelectsByTap)
{
    QStringList asked;
    DskSettingsRail rail(QStringLiteral("files"), [&](const QString &id) { asked.append(id); });
    QStringList labels;
    for (const DskSettingsGroup &group : dskSettingsGroups()) {
        // The lookup goes by the Qt base class and the object name, then the cast proves the row
        // type. Either step failing gives null, so the check below must stop the test before the
        // row is used.
        auto *row = dynamic_cast<DskSettingsGroupRow *>(
            rail.findChild<QAbstractButton *>(QStringLiteral("dsk-settings-group-") + group.id));
        ASSERT_NE(row, nullptr) << group.id.toStdString();
        // Checked before this row's own click but after the clicks on the rows above it. When the
        // loop reaches "files", account, notify and general have been clicked and "files" must
        // still be selected, so a tap only reports its id and does not move the selection.
        EXPECT_EQ(row->selected(), group.id == QStringLiteral("files"));
        labels.append(row->text());
        row->click();
    }
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("账号"), QStringLiteral("通知"), QStringLiteral("通用"),
                           QStringLiteral("文件"), QStringLiteral("关于")}));
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("account"), QStringLiteral("notify"), QStringLiteral("general"),
                           QStringLiteral("files"), QStringLiteral("about")}));
    // Moving the selection is the owner's job: setCurrent has to mark the new row and clear the
    // old one, hence the two checks that follow.
    rail.setCurrent(QStringLiteral("about"));
    EXPECT_TRUE(dynamic_cast<DskSettingsGroupRow *>(
                    rail.findChild<QAbstractButton *>(QStringLiteral("dsk-settings-group-about")))
                    ->selected());
    EXPECT_FALSE(dynamic_cast<DskSettingsGroupRow *>(
                     rail.findChild<QAbstractButton *>(QStringLiteral("dsk-settings-group-files")))
                     ->selected());
}

TEST(SettingsShortcuts, TableFollowsTheBuiltInBindingsAndTheBrandsEnter)
{
    // The comparison covers ids, labels, key texts and row order together. Enter makes a new line
    // and Shift + Enter sends, so the two rows must not be swapped to the more common layout.
    const QList<DskShortcutRow> expected{
        {QStringLiteral("newChat"), QStringLiteral("新聊天"), QStringLiteral("Ctrl + N")},
        {QStringLiteral("search"), QStringLiteral("搜索"), QStringLiteral("Ctrl + F")},
        {QStringLiteral("closeWindow"), QStringLiteral("关闭窗口"), QStringLiteral("Ctrl + W")},
        {QStringLiteral("settings"), QStringLiteral("设置"), QStringLiteral("Ctrl + ,")},
        {QStringLiteral("cycleSession"), QStringLiteral("切换会话"), QStringLiteral("Ctrl + Tab")},
        {QStringLiteral("listUp"), QStringLiteral("上一条"), QStringLiteral("↑")},
        {QStringLiteral("listDown"), QStringLiteral("下一条"), QStringLiteral("↓")},
        {QStringLiteral("newline"), QStringLiteral("换行"), QStringLiteral("Enter")},
        {QStringLiteral("send"), QStringLiteral("发送"), QStringLiteral("Shift + Enter")},
        {QStringLiteral("dismiss"), QStringLiteral("退出当前层"), QStringLiteral("Esc")},
        {QStringLiteral("mute"), QStringLiteral("静音"), QStringLiteral("Ctrl + Shift + M")},
    };
    EXPECT_EQ(dskShortcutRows(), expected);
    // The note repeats the Enter rule in words, so a change to the newline or send row has to
    // change this sentence too.
    EXPECT_EQ(dskShortcutNote(), QStringLiteral("会话输入框里 Enter 换行，Shift + Enter 发送。自定义留到后面。"));
}

// A settings page state over a memory store the test can read.
class SettingsStateTest : public ::testing::Test {
protected:
    // Each call makes a new board, but they all point at the store held in prefs at that moment.
    // The action functions stay unset, and a case adds just those it needs.
    DskSettingsBoard board(bool signedIn = true)
    {
        DskSettingsBoard made;
        if (signedIn)
            made.session = mePagesSession(QStringLiteral("me@example.test"));
        made.prefs = prefs;
        return made;
    }

    // Reads the store itself and not the state, so nullopt means the key was never written there.
    std::optional<QString> stored(const QString &key) { return runTask(prefs->read(key)); }

    std::shared_ptr<DskMemoryPrefStore> prefs = std::make_shared<DskMemoryPrefStore>();
    std::shared_ptr<MePagesPicker> picker = std::make_shared<MePagesPicker>();
};

// The saved value is read leniently and written strictly: only "0" means off, while a missing key
// or an unknown text means on.
TEST_F(SettingsStateTest, DesktopNotificationReadsOnUnlessZeroAndPersistsOneOrZero)
{
    struct Case {
        std::optional<QString> stored;
        bool on;
    };
    // The nullopt row stands for a key that was never written. The "off" row shows that a text
    // which looks negative still reads as on.
    for (const Case &c : {Case{std::nullopt, true}, Case{QStringLiteral("0"), false}, Case{QStringLiteral("1"), true},
                          Case{QStringLiteral("off"), true}}) {
        // A new store keeps one row's value from reaching the next. It has to be replaced before
        // board() is called, because the board takes the pointer as it is then.
        prefs = std::make_shared<DskMemoryPrefStore>();
        if (c.stored)
            runTask(prefs->write(kDskNotifyDesktopKey, *c.stored));
        DskSettingsPageState state(QStringLiteral("notify"), board(), picker);
        // The saved value is loaded by start(), so the switch is read after it has finished.
        runTask(state.start());
        EXPECT_EQ(state.desktopNotify(), c.on) << c.stored.value_or(QStringLiteral("-")).toStdString();
    }
    // This state works on the store left by the last row, which holds "off", so finding "0"
    // afterwards proves that the setter replaced the old text. The setter is used here without
    // start() having run.
    DskSettingsPageState state(QStringLiteral("notify"), board(), picker);
    runTask(state.setDesktopNotify(false));
    EXPECT_FALSE(state.desktopNotify());
    EXPECT_EQ(stored(kDskNotifyDesktopKey), QStringLiteral("0"));
    // Turning the switch back on writes "1" rather than removing the key, although a missing key
    // would read as on too.
    runTask(state.setDesktopNotify(true));
    EXPECT_EQ(stored(kDskNotifyDesktopKey), QStringLiteral("1"));
}

TEST_F(SettingsStateTest, WithoutAStoreThePageKeepsItsOwnInMemory)
{
    // With no store on the board the state must supply one of its own, reached through prefs().
    // The last check shows that the fixture's store was not touched.
    DskSettingsBoard empty;
    DskSettingsPageState state(QStringLiteral("notify"), empty, picker);
    runTask(state.setDesktopNotify(false));
    EXPECT_EQ(runTask(state.prefs().read(kDskNotifyDesktopKey)), QStringLiteral("0"));
    EXPECT_EQ(stored(kDskNotifyDesktopKey), std::nullopt);
}

// The user picks a file and the page keeps its folder, so the path is cut at its last separator.
TEST_F(SettingsStateTest, DownloadFolderIsTheParentOfThePickedFile)
{
    struct Case {
        QString picked;
        QString folder;
    };
    // Both separators count whatever system the test runs on: "C:\Users\a\Downloads\x.txt" gives
    // "C:\Users\a\Downloads". For "/x.txt" the part before the separator would be empty, so the
    // whole path is kept instead.
    for (const Case &c :
         {Case{QStringLiteral("C:\\Users\\a\\Downloads\\x.txt"), QStringLiteral("C:\\Users\\a\\Downloads")},
          Case{QStringLiteral("/home/a/Downloads/x.txt"), QStringLiteral("/home/a/Downloads")},
          Case{QStringLiteral("/x.txt"), QStringLiteral("/x.txt")}}) {
        DskSettingsPageState state(QStringLiteral("files"), board(), picker);
        picker->files = {mePagesFile(c.picked)};
        runTask(state.changeFolder());
        EXPECT_EQ(state.downloadDir(), c.folder);
        EXPECT_EQ(stored(kDskDownloadDirKey), c.folder);
        EXPECT_FALSE(state.working());
        // The folder comes from one file, so the picker must have been asked for a single choice.
        EXPECT_FALSE(picker->lastMultiple);
    }
}

TEST_F(SettingsStateTest, CancelledPickStoresNothingAndAFailedOneClearsWorking)
{
    DskSettingsPageState state(QStringLiteral("files"), board(), picker);
    // The picker has no files set, which plays the part of a cancelled pick: no key is written and
    // the folder stays empty.
    runTask(state.changeFolder());
    EXPECT_EQ(stored(kDskDownloadDirKey), std::nullopt);
    EXPECT_EQ(state.downloadDir(), QString());
    EXPECT_FALSE(state.working());

    picker->failure = QStringLiteral("无法选择文件");
    // A failed pick is passed on to the caller, yet the working flag must be cleared on that path
    // as well, or later picks and sign-outs would stay blocked.
    EXPECT_THROW(runTask(state.changeFolder()), StateError);
    EXPECT_FALSE(state.working());
}

TEST_F(SettingsStateTest, NoSecondPickOrSignOutWhileAPickIsOpen)
{
    auto ends = std::make_shared<int>(0);
    DskSettingsBoard withEnd = board();
    withEnd.endSession = [ends]() -> QCoro::Task<void> {
        ++*ends;
        co_return;
    };
    DskSettingsPageState state(QStringLiteral("files"), withEnd, picker);
    // A held picker leaves the pick unfinished until release(), which keeps the state in the
    // middle of its work for the checks below.
    picker->held = true;
    picker->files = {mePagesFile(QStringLiteral("/srv/in/a.bin"))};
    // A QCoro task starts running when it is called, so working() is already true on the next
    // line. The task is kept in a variable and not given to runTask yet, since it cannot finish
    // before the release.
    QCoro::Task<void> first = state.changeFolder();
    EXPECT_TRUE(state.working());
    // Both calls must return at once without doing anything. The confirm function would answer
    // yes, so the zero count of ended sessions comes from the open pick and not from a refusal.
    runTask(state.changeFolder());
    runTask(state.signOut([]() -> QCoro::Task<bool> { co_return true; }));
    EXPECT_EQ(picker->pickCount(), 1);
    EXPECT_EQ(*ends, 0);
    picker->release();
    // The first pick still completes normally after the refused calls: "/srv/in/a.bin" gives
    // "/srv/in", and the flag goes back to false.
    runTask(std::move(first));
    EXPECT_EQ(state.downloadDir(), QStringLiteral("/srv/in"));
    EXPECT_FALSE(state.working());
}

TEST_F(SettingsStateTest, RingSwitchRevertsWhenTheSaveFails)
{
    DskSettingsBoard ringing = board();
    // The flag and the list are shared pointers, so the test can change or read them after the
    // action has been copied into the board and the state.
    auto fail = std::make_shared<bool>(false);
    auto saved = std::make_shared<QList<bool>>();
    ringing.loadRing = []() -> QCoro::Task<bool> { co_return false; };
    ringing.setRing = [fail, saved](bool on) -> QCoro::Task<void> {
        if (*fail)
            throw StateError(QStringLiteral("store failed"));
        saved->append(on);
        co_return;
    };
    DskSettingsPageState state(QStringLiteral("notify"), ringing, picker);
    runTask(state.start());
    EXPECT_TRUE(state.ringConnected());
    EXPECT_FALSE(state.ring());
    runTask(state.setRing(true));
    // A successful save comes first, so that the switch holds true, a value different from the
    // loaded false, when the next save fails.
    EXPECT_TRUE(state.ring());
    *fail = true;
    // The failed save must bring the switch back to true, and setRing keeps the error to itself,
    // since runTask would otherwise throw here. The action throws before it appends, so the list
    // holds just the first value.
    runTask(state.setRing(false));
    EXPECT_TRUE(state.ring());
    EXPECT_EQ(*saved, QList<bool>{true});
}

TEST_F(SettingsStateTest, WithoutRingActionsTheSwitchOnlyChangesWhatItShows)
{
    DskSettingsPage page(QStringLiteral("notify"), board(), picker, false, {}, nullptr, false);
    runTask(page.state().start());
    EXPECT_FALSE(page.state().ringConnected());
    // The gap label is expected on the page when the board has no ring actions to connect the
    // switch to.
    EXPECT_NE(page.findChild<QLabel *>(QStringLiteral("dsk-settings-sound-gap")), nullptr);
    page.findChild<QAbstractButton *>(QStringLiteral("dsk-settings-sound"))->click();
    EXPECT_FALSE(page.state().ring());
    // The button is looked up again instead of being kept from the click, so the check holds even
    // if the page rebuilt its widgets in between.
    EXPECT_FALSE(page.findChild<QAbstractButton *>(QStringLiteral("dsk-settings-sound"))->isChecked());
}

TEST_F(SettingsStateTest, AccountSectionFollowsTheSession)
{
    auto ends = std::make_shared<int>(0);
    // The end-session action is set even though nobody is signed in, so the missing logout row
    // below is due to the session alone.
    DskSettingsBoard signedOut = board(false);
    signedOut.endSession = [ends]() -> QCoro::Task<void> {
        ++*ends;
        co_return;
    };
    DskSettingsPage page(QStringLiteral("account"), signedOut, picker, false, {}, nullptr, false);
    EXPECT_EQ(page.state().nameLine(), QStringLiteral("未登录"));
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("dsk-settings-logout")), nullptr);
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("dsk-settings-id")), nullptr);
    // Clicking the profile row while signed out must leave the editor closed.
    page.findChild<QAbstractButton *>(QStringLiteral("dsk-settings-profile"))->click();
    EXPECT_FALSE(page.state().editorOpen());

    DskSettingsBoard signedIn = signedOut;
    // The spaces around the id are there on purpose: the id label must show it trimmed. The same
    // page is given the new board, so the section has to update in place.
    signedIn.session = mePagesSession(QStringLiteral(" me@example.test "));
    page.setInputs(QStringLiteral("account"), signedIn);
    // A signed-in session without a name to show falls back to the general word for a user, not to
    // the id.
    EXPECT_EQ(page.state().nameLine(), QStringLiteral("用户"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("dsk-settings-id"))->text(), QStringLiteral("me@example.test"));
    EXPECT_NE(page.findChild<QWidget *>(QStringLiteral("dsk-settings-logout")), nullptr);
}

TEST_F(SettingsStateTest, SignOutRunsTheEndSessionOnlyWhenConfirmed)
{
    auto ends = std::make_shared<int>(0);
    auto fail = std::make_shared<bool>(false);
    DskSettingsBoard ending = board();
    ending.endSession = [ends, fail]() -> QCoro::Task<void> {
        ++*ends;
        if (*fail)
            throw StateError(QStringLiteral("logout failed"));
        co_return;
    };
    DskSettingsPageState state(QStringLiteral("account"), ending, picker);
    EXPECT_TRUE(state.signOutOffered());
    // The confirm function is asked first, and a no leaves the session running with the count at
    // 0.
    runTask(state.signOut([]() -> QCoro::Task<bool> { co_return false; }));
    EXPECT_EQ(*ends, 0);
    runTask(state.signOut([]() -> QCoro::Task<bool> { co_return true; }));
    EXPECT_EQ(*ends, 1);
    EXPECT_FALSE(state.working());
    *fail = true;
    // The action counts before it throws, so the total goes from 1 to 2. The error reaches the
    // caller and the working flag is still cleared.
    EXPECT_THROW(runTask(state.signOut([]() -> QCoro::Task<bool> { co_return true; })), StateError);
    EXPECT_EQ(*ends, 2);
    EXPECT_FALSE(state.working());
}

TEST(ProfileFieldCheck, RefusesWhatTheDialogMustKeep)
{
    const DskProfileFieldSpec nickname = dskProfileFieldSpec(DskProfileField::nickname);
    const DskProfileFieldSpec signature = dskProfileFieldSpec(DskProfileField::signature);
    // That makes 128 UTF-16 units, so the 64 limit is measured in code units: counted as whole
    // characters this entry would just fit and would not be refused.
    QString wide; // 64 characters of two code units each
    for (int i = 0; i < 64; ++i)
        wide += QStringLiteral("😀");
    struct Case {
        const DskProfileFieldSpec *spec;
        QString entry;
        std::optional<QString> saved;
        std::optional<QString> error;
    };
    // Each row sets either saved or error, and the loop picks its branch by saved. A blank
    // nickname is refused, but a blank signature is valid and becomes an empty string, which is
    // how a signature is cleared. The last row is one character over its limit of 255.
    const Case cases[] = {
        {&nickname, QStringLiteral("   "), std::nullopt, QStringLiteral("请填写昵称")},
        {&nickname, QStringLiteral("  林晓 "), QStringLiteral("林晓"), std::nullopt},
        {&nickname, wide, std::nullopt, QStringLiteral("不能超过 64 字")},
        {&signature, QStringLiteral(" "), QString(), std::nullopt},
        {&signature, QString(256, QLatin1Char('a')), std::nullopt, QStringLiteral("不能超过 255 字")},
    };
    for (const Case &c : cases) {
        const auto checked = dskCheckProfileField(*c.spec, c.entry);
        if (c.saved) {
            // The held type is asserted before std::get, which would throw on the wrong
            // alternative and hide which entry failed.
            ASSERT_TRUE(std::holds_alternative<QString>(checked)) << c.entry.toStdString();
            EXPECT_EQ(std::get<QString>(checked), *c.saved);
        } else {
            ASSERT_TRUE(std::holds_alternative<DskProfileFieldError>(checked)) << c.entry.toStdString();
            EXPECT_EQ(std::get<DskProfileFieldError>(checked).text, *c.error);
        }
    }
}

TEST_F(SettingsStateTest, ProfileSaveSendsTheOneFieldAndShowsTheOutcome)
{
    using Sent = std::pair<std::optional<QString>, std::optional<QString>>;
    // In each pair nullopt means the field is not part of this save, while an empty string is a
    // real new value.
    auto sent = std::make_shared<QList<Sent>>();
    auto failure = std::make_shared<std::optional<QString>>();
    DskSettingsBoard saving = board();
    // The failure text is looked up on each call, so one board can serve both the good and the
    // refused saves. The call is recorded before the throw, and so a refused save is counted as
    // sent too.
    saving.saveProfile = [sent, failure](std::optional<QString> nickname,
                                         std::optional<QString> signature) -> QCoro::Task<ProfileInfo> {
        sent->append({nickname, signature});
        if (*failure)
            throw CoreException(400, **failure);
        ProfileInfo saved = mePagesProfile(nickname.value_or(QStringLiteral("林晓")));
        saved.signature = signature;
        co_return saved;
    };
    DskSettingsPageState state(QStringLiteral("account"), saving, picker);
    state.openEditor();
    ASSERT_TRUE(state.editorOpen());
    ASSERT_TRUE(state.mayEdit());

    // editField gets the new text from the function it is given, which stands in for the dialog.
    // An empty string is an answer and is sent as the new signature, with the nickname left out.
    runTask(state.editField(
        DskProfileField::signature,
        [](DskProfileFieldSpec, QString) -> QCoro::Task<std::optional<QString>> { co_return QString(); }));
    ASSERT_EQ(sent->size(), 1);
    EXPECT_EQ(sent->at(0), Sent(std::nullopt, QString()));
    EXPECT_EQ(state.signature(), QString());
    EXPECT_EQ(state.status(), QStringLiteral("已保存"));

    // Here the dialog answers nullopt, meaning it was cancelled, so nothing is sent and the count
    // stays at 1.
    runTask(state.editField(
        DskProfileField::nickname,
        [](DskProfileFieldSpec, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }));
    EXPECT_EQ(sent->size(), 1);

    *failure = QStringLiteral("昵称含有敏感词");
    runTask(state.saveProfile(QStringLiteral("新名字"), std::nullopt));
    // The server's own message is shown, the earlier saved status is taken away, and the nickname
    // stays as it was before the refused save.
    EXPECT_EQ(state.error(), QStringLiteral("昵称含有敏感词"));
    EXPECT_EQ(state.status(), std::nullopt);
    EXPECT_EQ(state.nickname(), QStringLiteral("林晓"));
    EXPECT_FALSE(state.saving());
    *failure = QStringLiteral(" ");
    runTask(state.saveProfile(QStringLiteral("新名字"), std::nullopt));
    // A message of blanks would show the user nothing, so the page falls back to its own text.
    EXPECT_EQ(state.error(), QStringLiteral("没有保存"));

    state.closeEditor();
    EXPECT_FALSE(state.editorOpen());
    EXPECT_EQ(state.error(), std::nullopt);
}

TEST_F(SettingsStateTest, EditorAvatarChangeKeepsTheNewAddressInTheProfile)
{
    // The directory is deleted with this variable, so it has to live until changeAvatar has read
    // the picked file.
    QTemporaryDir dir;
    picker->files = {mePagesWrite(dir, QStringLiteral("face.png"), mePagesImage(300, 200))};
    DskSettingsBoard uploading = board();
    // The upload returns just an address, so the state has to place it in the profile itself while
    // keeping the other fields, such as the accid checked below.
    uploading.uploadAvatar
        = [](QByteArray) -> QCoro::Task<QString> { co_return QStringLiteral("https://cdn.test/b.jpg"); };
    DskSettingsPageState state(QStringLiteral("account"), uploading, picker);
    state.openEditor();
    runTask(state.changeAvatar());
    ASSERT_TRUE(state.profile().has_value());
    EXPECT_EQ(state.profile()->avatarUrl, QStringLiteral("https://cdn.test/b.jpg"));
    EXPECT_EQ(state.profile()->accid, QStringLiteral("u1001"));
    EXPECT_EQ(state.status(), QStringLiteral("头像已更新"));
    // Closing and reopening shows that the new address is kept in the state and is not lost with
    // the editor.
    state.closeEditor();
    state.openEditor();
    EXPECT_EQ(state.profile()->avatarUrl, QStringLiteral("https://cdn.test/b.jpg"));
}

TEST_F(SettingsStateTest, GroupChangeClosesTheEditor)
{
    DskSettingsPageState state(QStringLiteral("account"), board(), picker);
    state.openEditor();
    // New inputs for the same group must not close an open editor, since the board can change
    // while the user is typing.
    state.setInputs(QStringLiteral("account"), board());
    EXPECT_TRUE(state.editorOpen());
    // Leaving the group closes the editor, and coming back must not open it again.
    state.setInputs(QStringLiteral("files"), board());
    state.setInputs(QStringLiteral("account"), board());
    EXPECT_FALSE(state.editorOpen());
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// The fake server's routes are keyed by method, a space and this path, so the same text serves
// both for setting replies and for counting requests.
const QString kHiddenRecords = QStringLiteral("/api/v1/me/hidden-records");

// The general group's hidden-conversation storage row over the controller the signed-in home
// publishes: none shows the device default and does nothing; with one, a pick the server does
// not take says so and keeps the mode, a pick it takes shows the new mode.
TEST_F(SettingsStateTest, HiddenStorageRowFollowsThePublishedControllerAndSaysWhenAPickDidNotHold)
{
    QWidget window;
    window.resize(900, 640);
    auto *column = new QVBoxLayout(&window);
    // The row and its value label are looked up on each use, so no pointer is held across a change
    // of the page.
    const auto rowOf = [&](DskSettingsPage &page) {
        return dynamic_cast<DskSettingsAction *>(
            page.findChild<QAbstractButton *>(QStringLiteral("settings-hidden-storage")));
    };
    const auto valueOf = [](DskSettingsPage &page) {
        return page.findChild<QLabel *>(QStringLiteral("settings-hidden-storage-value"))->text();
    };
    {
        // This block has to run before a controller is registered below, as it checks the row
        // without one.
        DskSettingsPage page(QStringLiteral("general"), board(), picker, false, {}, nullptr, false);
        ASSERT_NE(rowOf(page), nullptr);
        EXPECT_FALSE(rowOf(page)->hasAction());
        EXPECT_EQ(valueOf(page), QStringLiteral("仅本机（默认）"));
    }

    FakeServer server;
    server.on(QStringLiteral("GET ") + kHiddenRecords, FakeReply::ok(R"({"mode":"device","keys":[]})"));
    // The replies are used in order, one for each pick below: a refusal with 503, an accepted
    // change to cloud, then a request that never gets an answer.
    server.on(QStringLiteral("PUT ") + kHiddenRecords,
              QList<FakeReply>{FakeReply::json(503, "{}"), FakeReply::ok(R"({"mode":"cloud","keys":[]})"),
                               FakeReply::never()});
    ManualTime time;
    HiddenConversationController controller(
        createHiddenConversationStore(std::make_shared<MemorySecureStorage>()),
        std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time);
    // Attaching comes before registering, so the page finds a controller that already has its
    // account and its mode from the server.
    runTask(controller.attach(QStringLiteral("ov1"), QStringLiteral("tok")));
    registerHiddenConversationController(&controller);
    // Held by a plain pointer because the test deletes the page itself later, while the window and
    // the layout live on.
    auto *page = new DskSettingsPage(QStringLiteral("general"), board(), picker, false, {}, &window, false);
    column->addWidget(page);
    window.show();
    EXPECT_TRUE(rowOf(*page)->hasAction());
    EXPECT_EQ(valueOf(*page), QStringLiteral("仅本机（默认）"));

    // Clicks the row, waits for the choices to open over the window and clicks the one with the
    // given name. Hidden routes are skipped, so a choice left in an already closed one is not
    // clicked by mistake.
    const auto pick = [&](const QString &key) {
        rowOf(*page)->click();
        QAbstractButton *choice = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            for (TwinShowerRoute *route : window.findChildren<TwinShowerRoute *>())
                if (!route->isHidden())
                    choice = route->findChild<QAbstractButton *>(key);
            return choice != nullptr;
        }));
        if (choice)
            choice->click();
    };
    const auto pickCloud = [&] { pick(QStringLiteral("hiddenStorage-cloud")); };
    pickCloud();
    EXPECT_TRUE(spinUntil([&] {
        // The toast has no meta-object of its own: found among the widgets by its type.
        for (QWidget *shown : window.findChildren<QWidget *>())
            if (const auto *toast = dynamic_cast<const OvixToast *>(shown);
                toast && toast->text() == QStringLiteral("没有改成"))
                return true;
        return false;
    }));
    // The toast alone is not enough: after the 503 both the controller and the label must still
    // hold the device mode.
    EXPECT_EQ(controller.mode(), HiddenStorageMode::device);
    EXPECT_EQ(valueOf(*page), QStringLiteral("仅本机（默认）"));

    pickCloud();
    EXPECT_TRUE(spinUntil([&] { return valueOf(*page) == QStringLiteral("云端同步"); }));
    EXPECT_EQ(controller.mode(), HiddenStorageMode::cloud);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("settings-hidden-storage.png")));

    // The page goes while a pick waits on a silent server: the pick ends at the time limit
    // with nothing of the page touched, and the mode stays.
    pick(QStringLiteral("hiddenStorage-device"));
    // The page may only be deleted once the third PUT has arrived, after the refused and the
    // accepted one. Otherwise the pick might not be waiting on the server yet.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("PUT ") + kHiddenRecords) == 3; }));
    delete page;
    // Moving the clock to four times the limit ends the silent request without real waiting. The
    // events are then processed so that whatever the ended pick queued runs now, with the page
    // already gone.
    time.advance(HiddenRecordsClient::kTimeLimit * 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.mode(), HiddenStorageMode::cloud);
    // The controller is a local variable, so it is taken out of the registry before it is
    // destroyed and no later page can find a dead pointer.
    unregisterHiddenConversationController(&controller);
}

} // namespace
} // namespace orvane::test
