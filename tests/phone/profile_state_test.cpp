// The own profile's rules over the loopback server: the first load, the editors' limits, one
// save at a time, the avatar road (only an https address is registered) and the reload on the
// IM profile events.
#include "phone/profile/profile_state.h"

#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "im/send/nim_uploader.h"
#include "imsdk/nim_user_service.h"
#include "manual_time.h"
#include "media/pictures/avatar_encode.h"
#include "run_task.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Method and path together form the key under which the fake server keeps its replies and its
// request counts.
const QString kStateGet = QStringLiteral("GET /api/v1/me/profile");
const QString kStatePatch = QStringLiteral("PATCH /api/v1/me/profile");
const QString kStateAvatar = QStringLiteral("PUT /api/v1/me/avatar");

// The extra fields are pasted in just before the closing brace, so they must start with a comma:
// ,"gender":2 adds one field to the three fixed ones. Empty fields leave the object as it is.
FakeReply stateProfileReply(const QByteArray &fields = {})
{
    return FakeReply::ok(R"({"accid":"ov7","nickname":"七号","avatar_url":"avatars/7.640.jpg")" + fields + "}");
}

// A body that is not valid JSON gives an empty object, so a comparison fails in the normal way.
QJsonObject stateBodyOf(const RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

// The IM storage as the profile page uses it: each upload answers the scripted address (or
// failure) once the test releases it, and reports progress on the way.
class ScriptedUploader final : public NimUploader
{
public:
    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool isImage, QString key,
                                      NimUploadProgress onProgress) override
    {
        // The call is recorded before anything can fail, so a test can count attempts as well as
        // successes.
        calls.append({fileName, key, isImage, bytes.size()});
        // The single step of 0.5 comes before the result, which gives listeners a value they can
        // look for while the upload is still running.
        if (onProgress)
            onProgress(0.5);
        if (failure)
            std::rethrow_exception(failure);
        NimUploadMeta meta;
        meta.url = url;
        co_return meta;
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString, QString, QString, NimUploadProgress) override
    {
        throw StateError(QStringLiteral("unused"));
        // Never reached, but it makes the function a coroutine. The error above is therefore
        // delivered through the task to whoever awaits it, and not thrown at the call.
        co_return NimUploadMeta{};
    }
    QCoro::Task<void> cancel(QString) override { co_return; }

    struct Call
    {
        QString fileName;
        QString key;
        bool image = false;
        qsizetype size = 0;
    };
    QList<Call> calls;
    QString url = QStringLiteral("https://files.example.test/avatar-7.jpg");
    // A null pointer means success. When set, it is thrown in place of the address, after the
    // progress report.
    std::exception_ptr failure;
};

AvatarTiers smallTiers()
{
    // A real pair as the encoder makes it, so the upload rules pass it.
    static const AvatarTiers tiers = [] {
        // The encoding runs once per process, and later calls return copies of the same pair, so
        // tests may compare sizes against a fresh call.
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x99, 0x66));
        return avatarTiersFromImage(image).value_or(AvatarTiers{});
    }();
    return tiers;
}

// Stands for the user's choice, with nullopt for closing the picker without one. The coroutine
// reads the pair from the lambda's own capture, so the picker object must live until the coroutine
// has finished.
ProfileAvatarPicker picks(std::optional<AvatarTiers> tiers)
{
    return [tiers]() -> QCoro::Task<std::optional<AvatarTiers>> { co_return tiers; };
}

// Holds one page state with a loopback server, a scripted uploader and a hand-set clock, and
// collects what the page reports in changes and toasts. A test calls make() or loaded() before it
// uses state, and may replace a reply on the server at any point before the request it is meant
// for.
class ProfileStateTest : public ::testing::Test
{
protected:
    ProfileStateTest() { server.on(kStateGet, stateProfileReply()); }

    ~ProfileStateTest() override
    {
        // The page goes first, so the answers released next find it gone and cannot write into the
        // fixture.
        state.reset();
        // Requests parked by FakeReply::never() are answered now, so the coroutines waiting on
        // them can end while the server and client still exist.
        server.answerHeld(FakeReply::json(503, "{}"));
        // A fixed number of rounds lets those answers travel through the event loop without the
        // risk of waiting forever.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }

    void make(std::optional<ProfileInfo> initial = std::nullopt)
    {
        ProfileInputs inputs;
        inputs.client = client;
        inputs.session = SessionInfo{QStringLiteral("ov7"), QStringLiteral("tok-7"), QStringLiteral("seven@example.com")};
        inputs.initial = std::move(initial);
        inputs.onChanged = [this](ProfileInfo profile) { changes.append(profile); };
        inputs.uploader = uploader;
        // The event source and the clock are handed over as plain pointers to fixture members, so
        // both have to outlive the state.
        inputs.profileEvents = &events;
        inputs.clock = &time;
        state = std::make_unique<ProfileState>(std::move(inputs));
        // The state is also the connection's context, so the connection ends with it.
        QObject::connect(state.get(), &ProfileState::toast, state.get(),
                         [this](const QString &text, bool error) { toasts.append({text, error}); });
    }

    // Loads once, which already adds one entry to changes. Tests that use this helper count from
    // one and not from zero.
    void loaded()
    {
        make();
        runTask(state->load());
        ASSERT_FALSE(state->loading());
    }

    // Declared before the client, whose initializer needs the server's base address.
    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    std::shared_ptr<ScriptedUploader> uploader = std::make_shared<ScriptedUploader>();
    NimUserService events;
    ManualTime time{1'700'000'000'123'456};
    // Declared after the events and the clock it points to, but before changes and toasts, which
    // its callbacks write to. Members are destroyed in reverse order, so the destructor resets it
    // by hand before those two lists go.
    std::unique_ptr<ProfileState> state;
    QList<ProfileInfo> changes;
    QList<std::pair<QString, bool>> toasts;
};

// The initial profile fills the page while the load runs and is then replaced by the answer. The
// account line comes from the session's address and not from the profile, and a relative avatar
// path is joined to the server's base address with a slash.
TEST_F(ProfileStateTest, TheFirstLoadShowsTheServerProfileAndTellsTheMePage)
{
    ProfileInfo initial;
    initial.accid = QStringLiteral("ov7");
    initial.nickname = QStringLiteral("旧名");
    make(initial);
    EXPECT_TRUE(state->loading());
    EXPECT_EQ(state->displayName(), QStringLiteral("旧名"));
    runTask(state->load());
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->displayName(), QStringLiteral("七号"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().nickname, QStringLiteral("七号"));
    EXPECT_EQ(state->accountLine(), QStringLiteral("seven@example.com"));
    EXPECT_EQ(state->avatarUrl(), server.baseUrl() + QStringLiteral("/avatars/7.640.jpg"));
}

TEST_F(ProfileStateTest, AFailedFirstLoadKeepsTheInitialProfileAndShowsWhy)
{
    // The reply has no message, so the page must find a text of its own. The check asks only that
    // it is not empty.
    server.on(kStateGet, FakeReply::json(401, R"({"code":401})"));
    ProfileInfo initial;
    initial.accid = QStringLiteral("ov7");
    initial.nickname = QStringLiteral("旧名");
    make(initial);
    runTask(state->load());
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->profile(), initial);
    ASSERT_TRUE(state->errorLine());
    EXPECT_FALSE(state->errorLine()->isEmpty());
    // The me page is told only about profiles that came from the server, so a failed load reports
    // nothing.
    EXPECT_TRUE(changes.isEmpty());
}

// The editors' texts are trimmed and checked before anything is sent.
TEST_F(ProfileStateTest, EditorTextsOutsideTheirLimitsAreRefusedWithoutARequest)
{
    loaded();
    // Each row holds the call itself, since the three editors are different methods. The lengths
    // are one over their limits, 65 against 64 and 256 against 255, and three spaces trim down to
    // an empty nickname.
    const struct
    {
        std::function<QCoro::Task<void>(ProfileState &)> submit;
        QString refusal;
    } cases[] = {
        {[](ProfileState &s) { return s.submitNickname(QStringLiteral("   ")); }, QStringLiteral("请填写昵称")},
        {[](ProfileState &s) { return s.submitNickname(QString(65, QLatin1Char('n'))); },
         QStringLiteral("昵称不能超过 64 字")},
        {[](ProfileState &s) { return s.submitSignature(QString(256, QLatin1Char('s'))); },
         QStringLiteral("签名不能超过 255 字")},
        {[](ProfileState &s) { return s.submitArea(QString(65, QLatin1Char('a'))); },
         QStringLiteral("所在地区不能超过 64 字")},
    };
    for (const auto &c : cases) {
        runTask(c.submit(*state));
        EXPECT_EQ(state->errorLine(), c.refusal);
        EXPECT_EQ(state->statusLine(), c.refusal);
        ASSERT_FALSE(toasts.isEmpty());
        EXPECT_EQ(toasts.last(), std::make_pair(c.refusal, true));
    }
    // Checked once after all rows, so a request sent by any one of them fails the test.
    EXPECT_EQ(server.count(kStatePatch), 0);
}

TEST_F(ProfileStateTest, SavesSendOnlyTheirFieldAndOtherSavesAnEmptyRegion)
{
    loaded();
    // The answer gives back the region it was sent, and adds an area only to a nickname save. That
    // area was never sent, so seeing it on the page proves that the page shows the answer and not
    // its own input.
    server.on(kStatePatch, [](const RecordedRequest &request) {
        const QJsonObject body = stateBodyOf(request);
        QByteArray fields;
        if (body.contains(QStringLiteral("region")))
            fields = R"(,"region":")" + body.value(QStringLiteral("region")).toString().toUtf8() + '"';
        if (body.contains(QStringLiteral("nickname")))
            fields += R"(,"area":"杭州")";
        return stateProfileReply(fields);
    });
    runTask(state->submitRegion(std::nullopt));
    ASSERT_EQ(server.count(kStatePatch), 1);
    // Comparing the whole object proves that no other field went along, and that "other" is sent
    // as an empty string and not left out, which would leave the stored region alone.
    EXPECT_EQ(stateBodyOf(server.last()), QJsonObject({{QStringLiteral("region"), QString()}}));
    EXPECT_EQ(toasts.last(), std::make_pair(QStringLiteral("已保存"), false));
    EXPECT_FALSE(state->errorLine());

    runTask(state->submitNickname(QStringLiteral("  新名字 ")));
    EXPECT_EQ(stateBodyOf(server.last()), QJsonObject({{QStringLiteral("nickname"), QStringLiteral("新名字")}}));
    // The answer is what the page shows and what the me page hears.
    EXPECT_EQ(state->profile()->area, QStringLiteral("杭州"));
    EXPECT_EQ(changes.last().area, QStringLiteral("杭州"));

    // Blank text clears the signature, while the same input is refused for a nickname.
    runTask(state->submitSignature(QStringLiteral("   ")));
    EXPECT_EQ(stateBodyOf(server.last()), QJsonObject({{QStringLiteral("signature"), QString()}}));
}

TEST_F(ProfileStateTest, OneSaveRunsAtATimeAndNeitherAnotherSaveNorTheAvatarStartsMeanwhile)
{
    loaded();
    // The reply is held back, which keeps the first save under way until the test releases it.
    server.on(kStatePatch, FakeReply::never());
    ProfilePatch gender;
    gender.gender = 2;
    Started<void> first(state->commit(gender));
    // Waits until the request has really arrived, so the attempts below meet a save in progress
    // and not one about to start.
    ASSERT_TRUE(spinUntil([&] { return server.count(kStatePatch) == 1; }));
    EXPECT_TRUE(state->saving());
    EXPECT_TRUE(state->busy());

    ProfilePatch birthday;
    birthday.birthday = QStringLiteral("1990-03-05");
    // These three calls must finish while the first save is still held. If they waited for their
    // turn, the test would hang here.
    runTask(state->commit(birthday));
    runTask(state->submitNickname(QStringLiteral("别的")));
    runTask(state->changeAvatar(picks(smallTiers())));
    EXPECT_TRUE(uploader->calls.isEmpty());

    server.answerHeld(stateProfileReply(R"(,"gender":2)"));
    ASSERT_TRUE(first.waitDone());
    EXPECT_FALSE(state->saving());
    EXPECT_EQ(state->profile()->gender, 2);
    // Still one request after the first save has ended, so the refused attempts were dropped and
    // not queued.
    EXPECT_EQ(server.count(kStatePatch), 1);
}

TEST_F(ProfileStateTest, AFailedSaveEndsSavingAndKeepsTheShownProfile)
{
    loaded();
    // A copy of the whole profile, so the comparison after the failure covers every field and not
    // just the nickname.
    const std::optional<ProfileInfo> before = state->profile();
    server.on(kStatePatch, FakeReply::json(400, R"({"code":400,"msg":"昵称含有敏感词"})"));
    runTask(state->submitNickname(QStringLiteral("坏名字")));
    EXPECT_FALSE(state->saving());
    EXPECT_EQ(state->profile(), before);
    EXPECT_EQ(state->errorLine(), QStringLiteral("昵称含有敏感词"));
    EXPECT_EQ(toasts.last(), std::make_pair(QStringLiteral("昵称含有敏感词"), true));
}

// Only an encrypted address becomes the avatar: a plain one is refused and never registered.
TEST_F(ProfileStateTest, AnUploadAnswerWithAPlainAddressIsRefusedAndTheServerAvatarStays)
{
    loaded();
    server.on(kStateAvatar, FakeReply::ok(R"({"avatar_url":"avatars/new.640.jpg"})"));
    // The spaces around the address show that trimming does not help a plain one through.
    uploader->url = QStringLiteral("  http://files.example.test/avatar-7.jpg ");
    runTask(state->changeAvatar(picks(smallTiers())));
    // The upload itself did run. The refusal falls between the upload and the registration, so the
    // server's avatar route is never called.
    ASSERT_EQ(uploader->calls.size(), 1);
    EXPECT_EQ(server.count(kStateAvatar), 0);
    EXPECT_EQ(state->profile()->avatarUrl, QStringLiteral("avatars/7.640.jpg"));
    EXPECT_EQ(state->errorLine(), QStringLiteral("头像地址无效"));
    EXPECT_FALSE(state->uploading());
    EXPECT_EQ(state->progress(), 0);
    EXPECT_EQ(changes.size(), 1); // the load only
}

TEST_F(ProfileStateTest, ANewAvatarUploadsThe640FileUnderItsOwnTaskAndRegistersTheHttpsAddress)
{
    loaded();
    server.on(kStateAvatar, FakeReply::ok(R"({"avatar_url":"avatars/new.640.jpg"})"));
    QList<double> progress;
    // Progress is read only while uploading, since it goes back to 0 at the end and other changes
    // would mix into the list.
    QObject::connect(state.get(), &ProfileState::changed, state.get(), [&] {
        if (state->uploading())
            progress.append(state->progress());
    });
    runTask(state->changeAvatar(picks(smallTiers())));
    ASSERT_EQ(uploader->calls.size(), 1);
    EXPECT_EQ(uploader->calls.first().fileName, QStringLiteral("avatar.jpg"));
    EXPECT_TRUE(uploader->calls.first().image);
    // The size shows that the larger file of the pair was sent and not the smaller one.
    EXPECT_EQ(uploader->calls.first().size, smallTiers().file640.size());
    EXPECT_EQ(uploader->calls.first().key, QStringLiteral("avatar-ov7-1700000000123456"));
    ASSERT_EQ(server.count(kStateAvatar), 1);
    EXPECT_EQ(stateBodyOf(server.last()),
              QJsonObject({{QStringLiteral("avatar_url"), QStringLiteral("https://files.example.test/avatar-7.jpg")}}));
    EXPECT_EQ(state->profile()->avatarUrl, QStringLiteral("avatars/new.640.jpg"));
    // The registration answers with the avatar address alone, so it has to be merged into the
    // shown profile. Replacing the profile with that answer would lose the nickname.
    EXPECT_EQ(state->profile()->nickname, QStringLiteral("七号"));
    EXPECT_EQ(changes.last().avatarUrl, QStringLiteral("avatars/new.640.jpg"));
    EXPECT_EQ(toasts.last(), std::make_pair(QStringLiteral("头像已更新"), false));
    EXPECT_TRUE(progress.contains(0.5));
    EXPECT_FALSE(state->uploading());
}

// The steps share one page and build on each other: the first leaves an error line behind, which
// the second needs in order to show that it is cleared.
TEST_F(ProfileStateTest, TheAvatarRoadStopsAtEachFailingStepWithItsOwnText)
{
    loaded();
    // An over-large pair is refused by the upload rules before anything is sent.
    runTask(state->changeAvatar(picks(AvatarTiers{QByteArray(300000, 'x'), QByteArray(1000, 'y')})));
    EXPECT_TRUE(uploader->calls.isEmpty());
    ASSERT_TRUE(state->errorLine());

    // Nothing picked: nothing happens, the lines are cleared.
    runTask(state->changeAvatar(picks(std::nullopt)));
    EXPECT_FALSE(state->errorLine());
    EXPECT_TRUE(uploader->calls.isEmpty());

    // The registration refused: the upload text, the avatar unchanged.
    server.on(kStateAvatar, FakeReply::json(422, R"({"code":422,"msg":"头像不合规"})"));
    // Here the upload succeeds and the registration fails. The server's own message is shown, as
    // for other refusals in the 400 range that carry one.
    runTask(state->changeAvatar(picks(smallTiers())));
    EXPECT_EQ(state->errorLine(), QStringLiteral("头像不合规"));
    EXPECT_EQ(state->profile()->avatarUrl, QStringLiteral("avatars/7.640.jpg"));
    EXPECT_FALSE(state->uploading());
}

TEST_F(ProfileStateTest, AProfileEventReloadsTheProfile)
{
    loaded();
    server.on(kStateGet, stateProfileReply(R"(,"signature":"别处改的")"));
    // The list of changed users is empty, and the page still reloads.
    Q_EMIT events.userProfilesChanged({});
    // The signal returns no task to wait for, so the test turns the event loop until the new
    // signature shows. The count of 2 below is the first load plus one reload.
    ASSERT_TRUE(spinUntil([&] { return state->profile()->signature == QStringLiteral("别处改的"); }));
    EXPECT_EQ(server.count(kStateGet), 2);
}

TEST_F(ProfileStateTest, AnswersAfterThePageIsGoneAreDropped)
{
    loaded();
    server.on(kStatePatch, FakeReply::never());
    ProfilePatch area;
    area.area = QStringLiteral("杭州");
    Started<void> saving(state->commit(area));
    ASSERT_TRUE(spinUntil([&] { return server.count(kStatePatch) == 1; }));
    // Destroys the page while its save is waiting for the server, so the coroutine resumes with no
    // page left to write to.
    state.reset();
    server.answerHeld(stateProfileReply(R"(,"area":"杭州")"));
    // The save must still come to an end, so the late answer is dropped and the caller does not
    // wait forever. The one change counted below comes from the first load.
    ASSERT_TRUE(saving.waitDone());
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(toasts.isEmpty());
}

} // namespace
} // namespace orvane::test
