// The me tab and the own profile page as screens over the loopback server: the header's
// fallbacks and its follow-up of profile edits, the entries, the birthday picker's range, the
// nationality row, the guard while a save runs, pages that go mid-way, and how both look.
#include "phone/me/me_page.h"
#include "phone/me/me_rows.h"
#include "phone/settings/push_phone_settings.h"
#include "phone/settings/settings_page.h"
#include "platform/notify_permission.h"
#include "phone/profile/profile_editors.h"
#include "phone/profile/profile_page.h"
#include "qr/my_qr_page.h"

#include "core/api/io_core_client.h"
#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "fake_server.h"
#include "im/send/nim_uploader.h"
#include "media/pictures/avatar_encode.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"
#include "update/update_host_platform.h"

#include <QCalendarWidget>
#include <QImage>
#include <QProgressBar>
#include <QTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kPagesGet = QStringLiteral("GET /api/v1/me/profile");
const QString kPagesPatch = QStringLiteral("PATCH /api/v1/me/profile");

// Handles what is already queued, without waiting for the network; a test that needs an answer
// uses spinUntil first. Widgets dropped with deleteLater need the explicit DeferredDelete pass,
// since processEvents alone does not delete them here. Eight rounds let work queued by one round
// run in the next.
void pagesPump()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The extra fields are pasted in right after the gender, so they must begin with a comma, as in
// ,"region":"UK". With none given, the reply has no region, birthday or area.
FakeReply pagesProfileReply(const QByteArray &fields = {})
{
    return FakeReply::ok(R"({"accid":"ov7","nickname":"七号","signature":"今天也要开心","gender":1)" + fields + "}");
}

// The visible widget of that key (lists are refilled, so earlier copies may still wait to go).
template<typename T = QWidget>
T *shown(QWidget *root, const QString &key)
{
    for (T *widget : root->findChildren<T *>(key))
        if (widget->isVisibleTo(root))
            return widget;
    return nullptr;
}

// Searches by type because toasts are not looked up by a key here. One that is already leaving is
// skipped, so an old message is not taken for the current one; with no toast the text is empty.
QString toastText(QWidget *root)
{
    for (QWidget *widget : root->findChildren<QWidget *>())
        if (auto *toast = dynamic_cast<OvixToast *>(widget); toast && !toast->leaving())
            return toast->text();
    return {};
}

// An IM storage whose uploads wait until the test opens the gate, then answer an https address.
class GatedUploader final : public NimUploader
{
public:
    QCoro::Task<NimUploadMeta> upload(QByteArray, QString, bool, QString key, NimUploadProgress) override
    {
        // Noted before the wait, so a test can count the uploads that have started while they are
        // all still held.
        keys.append(key);
        // The gate is copied into the coroutine's own frame, so the await does not reach back into
        // the uploader object.
        const OneShot opened = gate;
        co_await opened;
        NimUploadMeta meta;
        meta.url = QStringLiteral("https://files.example.test/a.jpg");
        co_return meta;
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString, QString, QString, NimUploadProgress) override
    {
        // Inside a coroutine the exception is kept in the task and comes out when it is awaited.
        // The co_return after it is never reached, but it is what makes this function a coroutine.
        throw StateError(QStringLiteral("unused"));
        co_return NimUploadMeta{};
    }
    QCoro::Task<void> cancel(QString) override { co_return; }

    OneShot gate;
    QStringList keys;
};

// Holds a shown window of phone size with a page stack in it, and a client that talks to the
// loopback server. Tests put a page in as the root, drive it with clicks and read its labels back
// by key.
class PhonePagesTest : public ::testing::Test
{
protected:
    PhonePagesTest()
    {
        window.resize(420, 860);
        stack = new PageStack(&window);
        stack->resize(window.size());
        // The window has to be shown before the pages go in, since the tests send real mouse and
        // key events and take pictures of it.
        window.show();
    }

    // The order matters. Requests still held are answered first, so that coroutines waiting on
    // them can finish, and then the pages go with the stack while the client and the server still
    // exist. The last pump clears deletions queued by that.
    ~PhonePagesTest() override
    {
        server.answerHeld(FakeReply::json(503, "{}"));
        pagesPump();
        delete stack;
        pagesPump();
    }

    SessionInfo session(const QString &accid = QStringLiteral("ov7"),
                        std::optional<QString> email = QStringLiteral("seven@example.com"))
    {
        return SessionInfo{accid, QStringLiteral("tok-7"), std::move(email)};
    }

    // The stack takes the page, so the returned pointer holds only until the next setRoot. No
    // uploader and no change callback are set; tests that need them build their own arguments.
    ProfilePage *openProfile(std::optional<ProfileInfo> initial = std::nullopt)
    {
        ProfilePageArgs args;
        args.inputs.client = client;
        args.inputs.session = session();
        args.inputs.initial = std::move(initial);
        // A fixed day keeps the latest date of the birthday picker the same on every run.
        args.today = [] { return QDate(2026, 12, 17); };
        auto *page = new ProfilePage(std::move(args), ovixSnowTheme());
        stack->setRoot(page, {QStringLiteral("profile")});
        return page;
    }

    MePage *openMe(MePageArgs args)
    {
        // The client is always the fixture's own, and overwrites whatever the caller put into the
        // arguments.
        args.client = client;
        auto *page = new MePage(std::move(args));
        stack->setRoot(page, {QStringLiteral("me")});
        return page;
    }

    QString rowValue(QWidget *page, const QString &row)
    {
        // A row's value label carries the row's key with "Value" appended. A missing row gives a
        // marker text, so the comparison fails with a readable message instead of reading through
        // a null pointer.
        auto *label = shown<QLabel>(page, row + QStringLiteral("Value"));
        return label ? label->text() : QStringLiteral("<no row>");
    }

    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    QWidget window;
    PageStack *stack;
};

// The code UK becomes a flag with its Chinese name, 日本 is not matched to a choice and stays as
// typed, and an empty region reads as 其它. The rows beside it show the other sources: gender 1 is
// 男, a missing area is 未设置, and the account comes from the session's email.
TEST_F(PhonePagesTest, TheNationalityRowShowsTheChoiceOfAKnownSpellingAndOtherTextsUnchanged)
{
    const struct
    {
        QByteArray region;
        QString shown;
    } cases[] = {{"UK", QStringLiteral("🇬🇧 英国")}, {"日本", QStringLiteral("日本")}, {"", QStringLiteral("🌐 其它")}};
    for (const auto &c : cases) {
        server.on(kPagesGet, pagesProfileReply(R"(,"region":")" + c.region + '"'));
        // Each round puts in a new root page, so the value read belongs to the reply set just
        // above.
        ProfilePage *page = openProfile();
        ASSERT_TRUE(spinUntil([&] { return !page->state().loading(); }));
        pagesPump();
        EXPECT_EQ(rowValue(page, QStringLiteral("profileRegionRow")), c.shown);
        EXPECT_EQ(rowValue(page, QStringLiteral("profileGenderRow")), QStringLiteral("男"));
        EXPECT_EQ(rowValue(page, QStringLiteral("profileAreaRow")), QStringLiteral("未设置"));
        EXPECT_EQ(rowValue(page, QStringLiteral("profileAccountRow")), QStringLiteral("seven@example.com"));
    }
}

TEST_F(PhonePagesTest, AStoredBirthdayBefore1900OpensThePickerAt1900AndAPickIsSavedAsItsText)
{
    server.on(kPagesGet, pagesProfileReply(R"(,"birthday":"1899-12-31")"));
    server.on(kPagesPatch, pagesProfileReply(R"(,"birthday":"1990-03-05")"));
    ProfilePage *page = openProfile();
    ASSERT_TRUE(spinUntil([&] { return !page->state().loading(); }));
    // The picker's coroutine ends only when the sheet closes, so it is started here and left open
    // while the test works the calendar.
    Started<void> picking(page->pickBirthday());
    QCalendarWidget *calendar = nullptr;
    // The single equals sign is meant: the condition stores the calendar it finds and is true once
    // that is not null.
    ASSERT_TRUE(spinUntil([&] { return (calendar = window.findChild<QCalendarWidget *>(QStringLiteral("profileBirthdayCalendar"))); }));
    // The stored 1899-12-31 lies before the minimum, so the calendar opens on the minimum itself,
    // 1900-01-01.
    EXPECT_EQ(calendar->selectedDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2026, 12, 17));
    // Selecting a date only moves the calendar; the save follows from the click on the done
    // button.
    calendar->setSelectedDate(QDate(1990, 3, 5));
    auto *done = window.findChild<QWidget *>(QStringLiteral("profileBirthdayDone"));
    ASSERT_TRUE(done);
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(picking.waitDone());
    ASSERT_EQ(server.count(kPagesPatch), 1);
    // The body holds the one changed field and nothing else of the profile.
    EXPECT_EQ(server.last().body, QByteArray(R"({"birthday":"1990-03-05"})"));
    pagesPump();
    EXPECT_EQ(rowValue(page, QStringLiteral("profileBirthdayRow")), QStringLiteral("1990-03-05"));
}

TEST_F(PhonePagesTest, TheEditorsSendWhatTheUserChoseThroughTheirOwnScreens)
{
    server.on(kPagesGet, pagesProfileReply(R"(,"region":"UK")"));
    server.on(kPagesPatch, pagesProfileReply());
    ProfilePage *page = openProfile();
    ASSERT_TRUE(spinUntil([&] { return !page->state().loading(); }));

    // A nickname of spaces is refused on return from the edit page; nothing is sent.
    QTest::mouseClick(shown(page, QStringLiteral("profileNicknameRow")), Qt::LeftButton);
    ASSERT_EQ(stack->depth(), 2);
    // The cast checks that the pushed page really is the text editor; for another kind of page it
    // gives null and the test stops.
    auto *edit = dynamic_cast<ProfileTextEditPage *>(stack->top()->page());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("七号"));
    edit->setText(QStringLiteral("   "));
    QTest::mouseClick(edit->findChild<QWidget *>(QStringLiteral("profileEditDone")), Qt::LeftButton);
    // The edit page closes first and hands back its text, and the refusal then appears on the
    // profile page, so the error has to be waited for.
    ASSERT_TRUE(spinUntil([&] { return page->state().errorLine().has_value(); }));
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(page->state().errorLine(), QStringLiteral("请填写昵称"));
    pagesPump();
    EXPECT_EQ(shown<QLabel>(page, QStringLiteral("profileError"))->text(), QStringLiteral("请填写昵称"));
    EXPECT_EQ(server.count(kPagesPatch), 0);

    // "其它" in the nationality sheet saves an empty region.
    QTest::mouseClick(shown(page, QStringLiteral("profileRegionRow")), Qt::LeftButton);
    QWidget *other = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (other = window.findChild<QWidget *>(QStringLiteral("profileNationalityOther"))); }));
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count(kPagesPatch) == 1; }));
    // Choosing 其它 has to send an empty string. A body without the region would leave the stored
    // value alone.
    EXPECT_EQ(server.last().body, QByteArray(R"({"region":""})"));
    // The patch count rises when the request arrives, before the client has its answer. The rows
    // and the status line are read only once the save has ended.
    ASSERT_TRUE(spinUntil([&] { return !page->state().saving(); }));
    pagesPump();
    EXPECT_EQ(rowValue(page, QStringLiteral("profileRegionRow")), QStringLiteral("🌐 其它"));
    EXPECT_EQ(shown<QLabel>(page, QStringLiteral("profileStatus"))->text(), QStringLiteral("已保存"));
}

// The avatar road shows its upload and keeps the editors shut; the page then goes before the
// storage answers, and the late answer registers nothing.
TEST_F(PhonePagesTest, AnUploadShowsItsProgressBlocksTheEditorsAndEndsQuietlyWhenThePageGoes)
{
    server.on(kPagesGet, pagesProfileReply());
    server.on(QStringLiteral("PUT /api/v1/me/avatar"), FakeReply::ok("{}"));
    auto uploader = std::make_shared<GatedUploader>();
    int heard = 0;
    ProfilePageArgs args;
    args.inputs.client = client;
    args.inputs.session = session();
    args.inputs.uploader = uploader;
    args.inputs.onChanged = [&heard](ProfileInfo) { ++heard; };
    // Takes the place of the picture chooser and returns a plain 700 x 700 image already encoded
    // into its tiers, so no dialog opens.
    args.pickAvatar = [](QWidget *) -> QCoro::Task<std::optional<AvatarTiers>> {
        QImage image(700, 700, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        co_return avatarTiersFromImage(image);
    };
    // The guarded pointer turns null when the page is deleted, which is how the test later proves
    // that the page is really gone.
    QPointer<ProfilePage> page = new ProfilePage(std::move(args), ovixSnowTheme());
    stack->setRoot(page, {QStringLiteral("profile")});
    ASSERT_TRUE(spinUntil([&] { return !page->state().loading(); }));
    pagesPump();
    QTest::mouseClick(shown(page, QStringLiteral("profileAvatar")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->state().uploading(); }));
    pagesPump();
    EXPECT_EQ(shown<QLabel>(page, QStringLiteral("profileAvatarHint"))->text(), QStringLiteral("正在上传…"));
    auto *bar = shown<QProgressBar>(page, QStringLiteral("profileUploadProgress"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 0); // no report yet: indeterminate
    ASSERT_EQ(uploader->keys.size(), 1);
    // The storage key begins with the account's id, here ov7; the rest is left open because the
    // test does not fix it.
    EXPECT_TRUE(uploader->keys.first().startsWith(QStringLiteral("avatar-ov7-")));

    // Both clicks come while the upload is held. The depth stays 1 and the number of keys stays 1,
    // so neither an editor nor a second upload has started.
    QTest::mouseClick(shown(page, QStringLiteral("profileNicknameRow")), Qt::LeftButton);
    QTest::mouseClick(shown(page, QStringLiteral("profileAvatar")), Qt::LeftButton);
    pagesPump();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(uploader->keys.size(), 1);

    // Replacing the root gives up the profile page, and the pump carries out its deletion before
    // the gate opens.
    stack->setRoot(new QWidget, {QStringLiteral("elsewhere")});
    pagesPump();
    EXPECT_FALSE(page);
    uploader->gate.settle();
    pagesPump();
    EXPECT_EQ(server.count(QStringLiteral("PUT /api/v1/me/avatar")), 0);
    // The one call comes from the first load; the upload that finished late must not add a second.
    EXPECT_EQ(heard, 1);
}

TEST_F(PhonePagesTest, WhileASaveRunsTheRowsAndTheAvatarOpenNothing)
{
    server.on(kPagesGet, pagesProfileReply());
    // The request is received but not answered until answerHeld, so the save stays open for as
    // long as the test needs.
    server.on(kPagesPatch, FakeReply::never());
    ProfilePage *page = openProfile();
    ASSERT_TRUE(spinUntil([&] { return !page->state().loading(); }));
    ProfilePatch gender;
    gender.gender = 0;
    Started<void> saving(page->state().commit(gender));
    ASSERT_TRUE(page->state().saving());
    // Calling the methods directly, instead of clicking rows, shows that the guard sits in the
    // methods themselves. Each has to end without opening a sheet or pushing a page.
    page->pickGender();
    page->pickBirthday();
    page->pickNationality();
    page->editArea();
    page->editNickname();
    pagesPump();
    // The sheets are routes of this type inside the window, while the text editors are pages on
    // the stack, so both places are checked.
    EXPECT_TRUE(window.findChildren<TwinShowerRoute *>().isEmpty());
    EXPECT_EQ(stack->depth(), 1);
    // Lets the held save finish, so that its coroutine ends while the page is still there.
    server.answerHeld(pagesProfileReply(R"(,"gender":0)"));
    ASSERT_TRUE(saving.waitDone());
}

// The page goes while its load, and then while a save, is on the wire: the late answers are
// dropped without touching it.
TEST_F(PhonePagesTest, APageClosedMidLoadOrMidSaveDropsTheLateAnswers)
{
    server.on(kPagesGet, FakeReply::never());
    int heard = 0;
    {
        ProfilePageArgs args;
        args.inputs.client = client;
        args.inputs.session = session();
        args.inputs.onChanged = [&heard](ProfileInfo) { ++heard; };
        QPointer<ProfilePage> page = new ProfilePage(std::move(args), ovixSnowTheme());
        stack->setRoot(page, {QStringLiteral("profile")});
        // Waits until the load has reached the server, so that the page is dropped with its
        // request open.
        ASSERT_TRUE(spinUntil([&] { return server.count(kPagesGet) == 1; }));
        stack->setRoot(new QWidget, {QStringLiteral("elsewhere")});
        pagesPump();
        EXPECT_FALSE(page);
    }
    // Answers the load of a page that no longer exists. The callback count is read further down,
    // where it must be 1 from the second page alone.
    server.answerHeld(pagesProfileReply());
    pagesPump();

    server.on(kPagesGet, pagesProfileReply());
    server.on(kPagesPatch, FakeReply::never());
    ProfilePageArgs args;
    args.inputs.client = client;
    args.inputs.session = session();
    args.inputs.onChanged = [&heard](ProfileInfo) { ++heard; };
    QPointer<ProfilePage> page = new ProfilePage(std::move(args), ovixSnowTheme());
    stack->setRoot(page, {QStringLiteral("profile")});
    ASSERT_TRUE(spinUntil([&] { return page && !page->state().loading(); }));
    EXPECT_EQ(heard, 1);
    Started<void> saving(page->state().submitNickname(QStringLiteral("新名字")));
    // The nickname save must be on the wire before the page goes, otherwise there would be no late
    // answer to test.
    ASSERT_TRUE(spinUntil([&] { return server.count(kPagesPatch) == 1; }));
    stack->setRoot(new QWidget, {QStringLiteral("elsewhere")});
    pagesPump();
    EXPECT_FALSE(page);
    server.answerHeld(pagesProfileReply());
    // The save's task has to come to its end even though its page was deleted; a coroutine left
    // hanging would fail here.
    ASSERT_TRUE(saving.waitDone());
    pagesPump();
    EXPECT_EQ(heard, 1);
}

// The profile request fails with 503, so the header can use only the session: an account id gives
// 用户, and an empty one gives 未登录.
TEST_F(PhonePagesTest, WithoutAProfileTheHeaderNamesTheAccountOrNoOneAndTheEntriesStillOpen)
{
    server.on(kPagesGet, FakeReply::json(503, "{}"));
    const struct
    {
        QString accid;
        std::optional<QString> email;
        QString name;
    } cases[] = {
        {QStringLiteral("ov7"), QStringLiteral("seven@example.com"), QStringLiteral("用户")},
        {QString(), std::nullopt, QStringLiteral("未登录")},
    };
    for (const auto &c : cases) {
        // The server keeps counting across the rounds, so each round waits for one request more
        // than before it.
        const int before = server.count(kPagesGet);
        MePageArgs args;
        args.session = session(c.accid, c.email);
        MePage *page = openMe(std::move(args));
        ASSERT_TRUE(spinUntil([&] { return server.count(kPagesGet) > before; }));
        pagesPump();
        auto *name = shown<QLabel>(page, QStringLiteral("meDisplayName"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), c.name);
        auto *account = shown<QLabel>(page, QStringLiteral("meAccountLine"));
        // Without an email there is to be no account line at all; a missing label counts as an
        // empty text, which then equals the expected one.
        EXPECT_EQ(account ? account->text() : QString(),
                  c.email ? QStringLiteral("账号：") + *c.email : QString());
    }
    // This uses the page of the last round, the one with no account, so the entries are shown to
    // open even without a sign-in.
    auto *phrases = shown(stack->top()->page(), QStringLiteral("meItem-phrases"));
    ASSERT_TRUE(phrases);
    QTest::mouseClick(phrases, Qt::LeftButton);
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->top()->name(), QStringLiteral("phrases"));
}

TEST_F(PhonePagesTest, EntriesServedElsewhereShowOnlyWithTheirOpenerAndServicesOnlySaysItIsComing)
{
    server.on(kPagesGet, pagesProfileReply());
    QStringList opened;
    MePageArgs bare;
    bare.session = session();
    MePage *page = openMe(bare);
    pagesPump();
    // These three entries depend on a callback in the arguments. With none set, their rows are
    // left out rather than shown without effect.
    for (const char *key : {"meItem-moments", "meItem-feedback", "meItem-settings"})
        EXPECT_FALSE(shown(page, QString::fromLatin1(key))) << key;
    for (const char *key : {"meItem-services", "meItem-favorites", "meItem-emoji", "meItem-phrases", "meItem-about",
                            "meQrEntry"})
        EXPECT_TRUE(shown(page, QString::fromLatin1(key))) << key;
    EXPECT_EQ(shown<MeNavRow>(page, QStringLiteral("meItem-about"))->label(), QStringLiteral("关于"));

    QTest::mouseClick(shown(page, QStringLiteral("meItem-services")), Qt::LeftButton);
    // The entry answers with a toast on the same page, so the stack stays at depth 1.
    EXPECT_EQ(toastText(page), QStringLiteral("即将开放"));
    EXPECT_EQ(stack->depth(), 1);

    MePageArgs full;
    full.session = session();
    // The callbacks only note their name and push nothing, so the depth of 1 afterwards shows that
    // the me page itself opens no page for them.
    full.openMoments = [&opened](QWidget *) { opened << QStringLiteral("moments"); };
    full.openFeedback = [&opened](QWidget *) { opened << QStringLiteral("feedback"); };
    full.openSettings = [&opened](QWidget *) { opened << QStringLiteral("settings"); };
    page = openMe(full);
    // The card takes the name at the moment of the click, so the profile must have arrived, or the
    // nickname would be missing from it.
    ASSERT_TRUE(spinUntil([&] { return page->profile().has_value(); }));
    pagesPump();
    for (const char *key : {"meItem-moments", "meItem-feedback", "meItem-settings"})
        QTest::mouseClick(shown(page, QString::fromLatin1(key)), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({QStringLiteral("moments"), QStringLiteral("feedback"), QStringLiteral("settings")}));
    EXPECT_EQ(stack->depth(), 1);

    // The QR button opens the card with the name and account line of the moment, and not the
    // profile as well.
    QTest::mouseClick(shown(page, QStringLiteral("meQrEntry")), Qt::LeftButton);
    // Depth 2 and not 3: the click on the QR button must not also count as a click on the header
    // around it, which opens the profile.
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 2; }));
    auto *card = dynamic_cast<MyQrPage *>(stack->top()->page());
    ASSERT_TRUE(card);
    QStringList texts;
    for (QLabel *label : card->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("七号")));
    // The email may be part of a longer line, so it is searched for in the joined text, while the
    // nickname has to be a label of its own.
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("seven@example.com")));
}

// The notification state of the settings pages below: granted, so no guide row.
class GrantedNotifications final : public NotifyPermissionPort
{
public:
    QCoro::Task<NotifyPermission> check() override { co_return NotifyPermission::granted; }
    QCoro::Task<bool> autoAsked() override { co_return true; }
    QCoro::Task<void> openSettings() override { co_return; }
};

// Esc goes back from the pages pushed over the phone's window, as their back buttons do:
// 界面与显示 to 设置, 设置 to 我; a page whose guard keeps it stays.
TEST_F(PhonePagesTest, EscOnSettingsReturnsToMe)
{
    // The stack has to be told to go back on Esc, and the other tests in this fixture leave that
    // unset.
    stack->setBackOnEscape(true);
    server.on(kPagesGet, pagesProfileReply());
    MePageArgs args;
    args.session = session();
    // Uses the real settings entry instead of a recording callback, so the stack grows by real
    // pages: me, then settings, then display.
    args.openSettings = [this](QWidget *from) {
        PhoneSettingsArgs settings;
        settings.core = client;
        settings.session = session();
        settings.notifyPermission = std::make_shared<GrantedNotifications>();
        settings.hidden = [] { return nullptr; };
        pushPhoneSettings(from, std::move(settings));
    };
    MePage *me = openMe(std::move(args));
    ASSERT_TRUE(spinUntil([&] { return me->profile().has_value(); }));
    pagesPump();
    QTest::mouseClick(shown(me, QStringLiteral("meItem-settings")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 2; }));
    auto *settings = dynamic_cast<SettingsPage *>(stack->top()->page());
    ASSERT_NE(settings, nullptr);
    pagesPump();
    QTest::mouseClick(shown(settings, QStringLiteral("settingsDisplay")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 3; }));

    const auto escape = [this] {
        // The key goes to the window and not to a chosen widget, so it takes the path of a real
        // key press through whatever has the focus.
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        pagesPump();
    };
    escape();
    ASSERT_EQ(stack->depth(), 2);
    // The same settings object has to come back, not a new page of the same kind.
    EXPECT_EQ(stack->top()->page(), settings);

    // A guard that returns false refuses the pop. The number returned here is what removes the
    // guard again, after which the same key goes back as usual.
    const int kept = stack->top()->addPopGuard([] { return false; });
    escape();
    EXPECT_EQ(stack->depth(), 2) << "a guard keeps its page";
    stack->top()->removePopGuard(kept);

    escape();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(me->isVisible());
    // At depth 1 there is nothing to return to, so Esc must leave the root page in place.
    escape();
    EXPECT_EQ(stack->depth(), 1) << "the first page stays";
}

TEST_F(PhonePagesTest, ANicknameSavedOnTheProfilePageReachesTheHeaderAndTheSavedAccountAtOnce)
{
    server.on(kPagesGet, pagesProfileReply());
    server.on(kPagesPatch, FakeReply::ok(R"({"accid":"ov7","nickname":"新名字","avatar_url":"avatars/7.640.jpg"})"));
    QList<QStringList> faces;
    MePageArgs args;
    args.session = session();
    // Records each call in order: account id, avatar and nickname. The first comes from the load
    // and has an empty avatar, because that reply names none.
    args.rememberFace = [&faces](QString accid, QString avatar, QString nickname) { faces.append({accid, avatar, nickname}); };
    MePage *me = openMe(std::move(args));
    ASSERT_TRUE(spinUntil([&] { return me->profile().has_value(); }));
    ASSERT_EQ(faces.size(), 1);
    EXPECT_EQ(faces.first(), QStringList({QStringLiteral("ov7"), QString(), QStringLiteral("七号")}));
    pagesPump();

    // The click point is given because mouseClick would otherwise use the centre of the widget.
    QTest::mouseClick(shown(me, QStringLiteral("meProfileHeader")), Qt::LeftButton, {}, QPoint(200, 20));
    ASSERT_EQ(stack->depth(), 2);
    auto *profile = dynamic_cast<ProfilePage *>(stack->top()->page());
    ASSERT_TRUE(profile);
    ASSERT_TRUE(spinUntil([&] { return !profile->state().loading(); }));
    // Counted after the profile page has done its own load, so any further request would have to
    // come from the save or from the header.
    const int getsBefore = server.count(kPagesGet);
    runTask(profile->state().submitNickname(QStringLiteral("新名字")));
    pagesPump();
    EXPECT_EQ(server.count(kPagesGet), getsBefore); // no reload of the me page
    EXPECT_EQ(me->displayName(), QStringLiteral("新名字"));
    EXPECT_EQ(shown<QLabel>(me, QStringLiteral("meDisplayName"))->text(), QStringLiteral("新名字"));
    // The avatar address appears only in the answer to the save, so this shows that the saved
    // account is filled from that answer and not from the text that was typed.
    EXPECT_EQ(faces.last(), QStringList({QStringLiteral("ov7"), QStringLiteral("avatars/7.640.jpg"), QStringLiteral("新名字")}));
}

// An update shows only if there is a newer manifest and the host is Windows, Android or iOS. Web,
// other hosts and an unknown platform give false even with a manifest, and so does Windows without
// one.
TEST(MePageRules, TheAboutRowReadsVersionUpdateOnlyOnAnAppHostWithANewerManifest)
{
    const struct
    {
        std::optional<UpdateHostPlatform> platform;
        bool manifest;
        bool update;
    } cases[] = {
        {UpdateHostPlatform::Windows, true, true},  {UpdateHostPlatform::Android, true, true},
        {UpdateHostPlatform::Ios, true, true},      {UpdateHostPlatform::Web, true, false},
        {UpdateHostPlatform::Other, true, false},   {UpdateHostPlatform::Windows, false, false},
        {std::nullopt, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(meHasUpdate(c.platform, c.manifest), c.update);
}

TEST_F(PhonePagesTest, BothPagesDrawTheirHeaderRowsAndFields)
{
    ShotFont font;
    server.on(kPagesGet, pagesProfileReply(R"(,"birthday":"1990-03-05","region":"UK","area":"杭州 西湖区")"));
    MePageArgs args;
    args.session = session();
    args.openMoments = [](QWidget *) {};
    args.openFeedback = [](QWidget *) {};
    args.openSettings = [](QWidget *) {};
    MePage *me = openMe(std::move(args));
    ASSERT_TRUE(spinUntil([&] { return me->profile().has_value(); }));
    pagesPump();
    EXPECT_GE(shown(me, QStringLiteral("meItem-favorites"))->height(), MeNavRow::kMinHeight);
    // The whole window is captured, not the page alone, so the picture shows the page as the stack
    // lays it out.
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone_me_page.png")));

    ProfilePage *profile = openProfile();
    ASSERT_TRUE(spinUntil([&] { return !profile->state().loading(); }));
    pagesPump();
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone_profile_page.png")));

    Started<void> birthday(profile->pickBirthday());
    // The sheet opens while its task stays pending, so the test waits for the calendar before it
    // takes the picture.
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QCalendarWidget *>(); }));
    pagesPump();
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone_profile_birthday.png")));
    // Closes the sheet without a choice. The task has to end on that too, or waitDone fails.
    window.findChild<TwinShowerRoute *>()->pop();
    ASSERT_TRUE(birthday.waitDone());
    pagesPump();

    Started<void> area(profile->editArea());
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget *>(QStringLiteral("profileAreaField")); }));
    pagesPump();
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone_profile_area.png")));
    window.findChild<TwinShowerRoute *>()->pop();
    ASSERT_TRUE(area.waitDone());
    pagesPump();

    // The signature is edited on a page of its own, not in a sheet, so the depth is 2 and it is
    // closed with the stack's pop. Leaving that way without saving must also end the task.
    Started<void> signature(profile->editSignature());
    ASSERT_EQ(stack->depth(), 2);
    pagesPump();
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone_profile_signature.png")));
    stack->pop();
    ASSERT_TRUE(signature.waitDone());
}

} // namespace
} // namespace orvane::test
