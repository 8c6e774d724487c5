/*
 * Runs the people and settings boards of a live desktop home against a loopback HTTP server. The
 * fixture scripts the conversation and friend lists, starts the home and waits until it is idle
 * with its friends loaded, so test bodies begin from a settled state. Both boards work on that one
 * home: a saved remark, an opened conversation or a new avatar goes out as a request and comes
 * back as a changed row, a returned value, an exception or a snack. Tests script further replies
 * before the call that uses them, and counts of requests show what was refused locally.
 */
#include "core/async/sleep.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_people.h"
#include "desktop/live/dsk_live_settings.h"
#include "fake_server.h"
#include "im/send/nim_uploader.h"
#include "im/stores/notify_user_settings_store.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kBoardsList = QStringLiteral("GET /api/v1/conversations");
const QString kBoardsFriends = QStringLiteral("GET /api/v1/friends");
// The path holds the trimmed account id, although the friend list sends it with blanks around it.
const QString kBoardsRemark = QStringLiteral("PUT /api/v1/friends/ov9/remark");
const QString kBoardsOpen = QStringLiteral("POST /api/v1/conversations");
const QString kBoardsAvatar = QStringLiteral("PUT /api/v1/me/avatar");

// An uploader whose storage answers with a fixed address and remembers the task key.
class BoardsUploader final : public NimUploader
{
public:
    explicit BoardsUploader(QString url) : url_(std::move(url)) {}
    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool, QString key,
                                      NimUploadProgress) override
    {
        // Joins the task key and the file name with a bar so that one string checks both, as in
        // "avatar-ov1-1700000000000000|avatar.jpg".
        keys.append(key + QLatin1Char('|') + fileName);
        NimUploadMeta meta;
        // The address goes back as given, blanks or emptiness included, so trimming and checking
        // it are left to the caller under test.
        meta.url = url_;
        meta.size = bytes.size();
        co_return meta;
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString, QString, QString, NimUploadProgress) override
    {
        throw StateError(QStringLiteral("unused"));
        // Never reached, but it makes the function a coroutine: the exception is kept in the task
        // and comes out where that is awaited, not from the call itself.
        co_return NimUploadMeta{};
    }
    QCoro::Task<void> cancel(QString) override { co_return; }

    QStringList keys;

private:
    QString url_;
};

class BoardsPicker final : public DskFilePickerMemory
{
public:
    QCoro::Task<QList<DskPickedFile>> pick(bool allowMultiple) override
    {
        multiple = allowMultiple;
        co_return QList<DskPickedFile>{{QStringLiteral("a.png"), QStringLiteral("/tmp/a.png"), 12}};
    }
    bool multiple = false;
};

// A loaded live home over the loopback server: one conversation (ov2) and two friends, one
// of them with blanks around its account id and a server-side remark.
class LiveBoardsTest : public ::testing::Test
{
protected:
    LiveBoardsTest()
    {
        server.on(kBoardsList, FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2",)"
                                             R"("nickname":"小二"},"last":{"body":"hi","at":"2026-03-07T10:00:00Z"}}]})"));
        server.on(kBoardsFriends, FakeReply::ok(R"({"items":[{"accid":" ov9 ","nickname":"九","remark":"老九"},)"
                                                R"({"accid":"ov3","nickname":"三"}],"has_more":false})"));
        LiveHomeArgs args;
        args.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        args.uploader = uploader;
        // The lambda is a coroutine that reads this from its closure, so the closure has to stay
        // alive until the task is finished.
        args.onUnauthorized = [this]() -> QCoro::Task<void> {
            log.append(QStringLiteral("unauthorized"));
            co_return;
        };
        DskLiveHomeDeps deps;
        deps.timers = &time;
        deps.clock = &time;
        deps.trace = &trace;
        deps.closeChatWindows = [this]() -> QCoro::Task<void> {
            log.append(QStringLiteral("close children"));
            // A real suspension in the middle of closing: a caller that did not await this task
            // would log "unauthorized" before "children closed". It uses the system timers because
            // nothing in the fixture moves the manual clock.
            co_await sleepFor(systemTimers(), std::chrono::milliseconds(0));
            log.append(QStringLiteral("children closed"));
        };
        home = std::make_unique<DskLiveHome>(args, deps);
        people = std::make_unique<DskLivePeople>(*home);
        people->setSnack([this](const QString &text) { snacks.append(text); });
        home->start();
        // Waits for the friends as well as for idleness, because the tests look people up by
        // account. A failed expectation here does not stop the test body, so a timeout also shows
        // up as later failures.
        EXPECT_TRUE(spinUntil([this] { return !home->busy() && !home->friends().isEmpty(); }));
    }

    // Returns a copy, so a person looked up earlier keeps its old name and remark after a save.
    // The id is compared exactly, hence finding "ov9" shows that the blanks were removed.
    std::optional<DskPerson> listed(const QString &accid) const
    {
        for (const DskPerson &person : people->people())
            if (person.accid == accid)
                return person;
        return std::nullopt;
    }

    // Reads the model behind the visible list, whereas home->rows() gives the home's own rows.
    QStringList keys() const
    {
        QStringList shown;
        for (const DskEntry &entry : home->model()->entries())
            shown.append(entry->key);
        return shown;
    }

    FakeServer server;
    ManualTime time;
    BootTraceRing trace{[](const QString &) {}, time, time};
    std::shared_ptr<BoardsUploader> uploader = std::make_shared<BoardsUploader>(QStringLiteral(" https://cdn/a.jpg "));
    QStringList log;
    QStringList snacks;
    // The people board refers to the home, so it is declared after it and destroyed before it.
    std::unique_ptr<DskLiveHome> home;
    std::unique_ptr<DskLivePeople> people;
};

TEST_F(LiveBoardsTest, ASavedRemarkShowsAtOnceAndAnEmptyOneClearsIt)
{
    const std::optional<DskPerson> nine = listed(QStringLiteral("ov9"));
    ASSERT_TRUE(nine.has_value()) << "the blank-padded account id is trimmed";
    EXPECT_EQ(nine->name, QStringLiteral("老九"));

    // One reply for each save, in order: the first echoes the new remark, the second carries none,
    // which stands for a cleared one.
    server.on(kBoardsRemark, QList<FakeReply>{FakeReply::ok(R"({"starred":false,"remark":"小九"})"),
                                              FakeReply::ok(R"({"starred":false})")});
    // The card keeps answering with the old remark, so only the value held locally can make the
    // resolved person show the new one.
    server.on(QStringLiteral("GET /api/v1/users/ov9/card"),
              FakeReply::ok(R"({"accid":"ov9","nickname":"九","remark":"老九","email":" nine@ex.test "})"));
    int changes = 0;
    QObject::connect(people.get(), &DskLivePeople::changed, [&changes] { ++changes; });

    EXPECT_EQ(runTask(people->saveRemark(*nine, QStringLiteral("小九"))), QStringLiteral("小九"));
    EXPECT_EQ(server.last().body, QByteArray(R"({"remark":"小九"})"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(listed(QStringLiteral("ov9"))->name, QStringLiteral("小九"));
    // nine is still the copy from before the save, so the saved remark has to win over both its
    // argument and the server's card.
    DskPerson card = runTask(people->resolvePerson(*nine));
    EXPECT_EQ(card.remark, QStringLiteral("小九")) << "the card shows the saved remark, not the card's older one";
    EXPECT_EQ(card.account, QStringLiteral("nine@ex.test"));

    // An empty text is sent as JSON null rather than as an empty string.
    EXPECT_EQ(runTask(people->saveRemark(*nine, QString())), QString());
    EXPECT_EQ(server.last().body, QByteArray(R"({"remark":null})"));
    const std::optional<DskPerson> cleared = listed(QStringLiteral("ov9"));
    EXPECT_EQ(cleared->remark, std::nullopt);
    EXPECT_EQ(cleared->name, QStringLiteral("九")) << "the server-side remark is no longer shown";
    card = runTask(people->resolvePerson(*nine));
    // The resolved card has an empty remark rather than an absent one, which keeps the older
    // remark in the server's card from showing again.
    EXPECT_EQ(card.remark, QString());
    EXPECT_EQ(server.count(kBoardsList), 1) << "nothing waits for the next load";
}

TEST_F(LiveBoardsTest, ARemarkNeedsAnAccountAndA401EndsTheSessionFirst)
{
    DskPerson nobody;
    // Blanks alone count as no account: the call throws before any request, as the zero count
    // below confirms.
    nobody.accid = QStringLiteral("  ");
    try {
        runTask(people->saveRemark(nobody, QStringLiteral("x")));
        ADD_FAILURE() << "saved without an account";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), DskLivePeople::kNotSignedIn);
    }
    EXPECT_EQ(server.count(kBoardsRemark), 0);

    server.on(kBoardsRemark, FakeReply::json(401, R"({"code":401,"message":"expired"})"));
    QStringList seenAtFailure;
    try {
        runTask(people->saveRemark(*listed(QStringLiteral("ov9")), QStringLiteral("x")));
        ADD_FAILURE() << "a refused remark was taken";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 401);
        // Copied inside the handler so that only what was logged before the exception reached the
        // caller counts. Anything logged afterwards would be missing from the comparison.
        seenAtFailure = log;
    }
    EXPECT_EQ(seenAtFailure, (QStringList{"close children", "children closed", "unauthorized"}));
    EXPECT_EQ(listed(QStringLiteral("ov9"))->remark, QStringLiteral("老九"));
}

TEST_F(LiveBoardsTest, MessagingUsesAnExistingRowOrOpensOne)
{
    // The replies are used in order: ov5 is opened, then ov6 meets the 500.
    server.on(kBoardsOpen, QList<FakeReply>{FakeReply::ok(R"({"id":21,"conv_type":"p2p","peer":{"accid":"ov5","nickname":"五"}})"),
                                            FakeReply::json(500, "{}")});
    DskPerson three;
    three.accid = QStringLiteral(" ov3 ");
    EXPECT_EQ(runTask(people->messagePerson(three)), QStringLiteral("p:ov3"));
    EXPECT_EQ(server.count(kBoardsOpen), 0) << "a friend's placeholder row needs no server call";

    DskPerson five;
    five.accid = QStringLiteral("ov5");
    EXPECT_EQ(runTask(people->messagePerson(five)), QStringLiteral("p:ov5"));
    EXPECT_EQ(server.last().body, QByteArray(R"({"peer_accid":"ov5"})"));
    EXPECT_TRUE(keys().contains(QStringLiteral("p:ov5")));
    // The rows are ov2 from the conversation list, the placeholders of friends ov9 and ov3, and
    // the newly opened ov5.
    EXPECT_EQ(home->rows().size(), 4);

    DskPerson six;
    six.accid = QStringLiteral("ov6");
    // A failed open gives no key and a snack instead of an exception, and leaves no row behind.
    EXPECT_EQ(runTask(people->messagePerson(six)), std::nullopt);
    EXPECT_EQ(snacks, QStringList{DskLivePeople::kOpenFailed});
    EXPECT_FALSE(keys().contains(QStringLiteral("p:ov6")));
}

TEST_F(LiveBoardsTest, AnAvatarNeedsAnHttpsAddress)
{
    struct Case
    {
        QString uploaded;
        QByteArray reply;
        std::optional<QString> stored; // none: refused before the server is told
    };
    // In the first case the server's own address wins over the uploaded one; in the second it
    // names none, so the uploaded address is kept. The http and the empty address are refused.
    const QList<Case> cases = {
        {QStringLiteral(" https://cdn/a.jpg "), R"({"avatar_url":"https://cdn/kept.jpg"})", QStringLiteral("https://cdn/kept.jpg")},
        {QStringLiteral("https://cdn/b.jpg"), "{}", QStringLiteral("https://cdn/b.jpg")},
        {QStringLiteral("http://cdn/c.jpg"), "{}", std::nullopt},
        {QString(), "{}", std::nullopt},
    };
    for (const Case &c : cases) {
        auto storage = std::make_shared<BoardsUploader>(c.uploaded);
        LiveHomeArgs args = home->args();
        args.uploader = storage;
        // The uploader is swapped through the home's args, and the settings object is built over
        // the home afterwards.
        home->setArgs(args);
        DskLiveSettings settings(*home, {&time, nullptr, {}});
        server.on(kBoardsAvatar, FakeReply::ok(c.reply));
        // The server is shared by all four cases, so a refusal is shown by an unchanged count, not
        // by a count of zero.
        const int before = server.count(kBoardsAvatar);
        try {
            EXPECT_EQ(runTask(settings.uploadAvatar("jpeg")), c.stored) << c.uploaded.toStdString();
            EXPECT_EQ(server.last().body, QByteArray(R"({"avatar_url":")") + c.uploaded.trimmed().toUtf8() + "\"}");
        } catch (const StateError &e) {
            // Throwing is right only for cases without a stored address. A refusal that fails to
            // throw is caught above, where the returned address would be compared with none.
            EXPECT_FALSE(c.stored) << c.uploaded.toStdString();
            EXPECT_EQ(e.message(), DskLiveSettings::kBadAvatar);
            EXPECT_EQ(server.count(kBoardsAvatar), before);
        }
        // Holds for the refused cases too: the upload comes first and its address is checked
        // afterwards.
        EXPECT_EQ(storage->keys, QStringList{"avatar-ov1-1700000000000000|avatar.jpg"});
    }
}

TEST_F(LiveBoardsTest, RingAndPickedFilesGoThroughTheirStores)
{
    NotifyUserSettingsStore notify(std::make_shared<MemorySecureStorage>());
    auto picker = std::make_shared<BoardsPicker>();
    DskPorts ports;
    ports.filePicker = picker;
    // The ports are handed over as a function, while the avatar test passes no notify store and no
    // ports because it uses neither.
    DskLiveSettings settings(*home, {&time, &notify, [ports] { return ports; }});
    // With nothing stored yet the ring counts as on.
    EXPECT_TRUE(runTask(settings.loadRing()));
    runTask(settings.setRing(false));
    EXPECT_FALSE(runTask(settings.loadRing()));
    EXPECT_TRUE(notify.settings().showDetail) << "only the ring changes";

    const QList<PickedLocalFile> files = runTask(settings.pickFiles());
    EXPECT_TRUE(picker->multiple);
    EXPECT_EQ(files, (QList<PickedLocalFile>{{QStringLiteral("a.png"), QStringLiteral("/tmp/a.png"), 12, std::nullopt}}));
}

} // namespace
} // namespace orvane::test
