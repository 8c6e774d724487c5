#include "app/entry/engine_start.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"
#include "app/root/ovix_app.h"
#include "app/session/session_store.h"
#include "contacts/friend_notice_router.h"
#include "core/async/one_shot.h"
#include "core/base/notice_watch.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/child/dsk_child_launch.h"
#include "desktop/ports/dsk_ports.h"
#include "im/stores/notify_user_settings_store.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "media/location/location_services.h"
#include "media/location/position_source.h"
#include "network_threads.h"
#include "manual_time.h"
#include "platform/data_key_vault.h"
#include "platform/memory_secure_storage.h"
#include "platform/secure_entry_codec.h"
#include "platform/vault_secure_storage.h"
#include "run_task.h"
#include "shot.h"
#include "ui/kit/ovix_toast.h"
#include "ui/theme/ovix_theme.h"
#include "update/update_taps.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Counts reads; while `hold` is set, reads wait until the test (or the teardown) lets them go,
// or fail at once while `fail` is set.
class StartupStorage final : public SecureStorage
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        if (fail)
            throw SecureStorageFailure(QStringLiteral("keychain error 7"));
        if (hold) {
            const OneShot gate = released;
            co_await gate.wait();
        }
        co_return co_await inner.read(key);
    }
    QCoro::Task<QMap<QString, QString>> readAll() override
    {
        ++reads;
        return inner.readAll();
    }
    QCoro::Task<void> write(QString key, QString value) override { return inner.write(key, value); }
    QCoro::Task<void> remove(QString key) override { return inner.remove(key); }

    MemorySecureStorage inner;
    int reads = 0;
    bool hold = false;
    bool fail = false;
    OneShot released{OneShot::Resume::Inline};
};

class EngineStartTest : public ::testing::Test
{
protected:
    EngineStartTest()
        : ring([this](const QString &line) { printed.append(line); }, time, time),
          language(storage), dialogMotion(storage)
    {
        environment.storage = storage;
        // Each test's window keeps its own port bundle: the process's would keep the first
        // test's storage for the next ones.
        environment.ports = &ports;
        environment.ring = &ring;
        environment.language = &language;
        environment.dialogMotion = &dialogMotion;
        environment.makeSdk = [] { return createNimSdk(); };
        environment.runChild = [this](const DskChildLaunch &launch) { children.append(launch); };
        // Nothing listens there: the start-up update check and any server call fail at once,
        // without a name lookup.
        environment.config = PocConfig{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("test-key"),
                                       QStringLiteral("beta")};
    }
    ~EngineStartTest() override
    {
        // What the test's window left on its way when it closed (its QR session, its frame
        // store's read) ends before the clock and the storage it runs on go.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        storage->released.settle();
        // The start-up update check fails at once; its call ends before the test does.
        test::waitNetworkThreadsGone();
        if (traceSwitch.isNull())
            qunsetenv("ORVANE_BOOT_TRACE");
        else
            qputenv("ORVANE_BOOT_TRACE", traceSwitch);
    }

    // The stages traced with this state, in order; every line is printed, while the ring keeps
    // only the newest ones.
    QStringList stages(const QString &state) const
    {
        QStringList out;
        for (const QString &line : printed) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() >= 3 && words.at(2) == state)
                out.append(words.at(1));
        }
        return out;
    }

    const QByteArray traceSwitch = [] {
        QByteArray was = qgetenv("ORVANE_BOOT_TRACE");
        qputenv("ORVANE_BOOT_TRACE", "1");
        return was;
    }();
    test::ManualTime time;
    std::shared_ptr<StartupStorage> storage = std::make_shared<StartupStorage>();
    QStringList printed;
    BootTraceRing ring;
    IoLanguageStore language;
    DialogMotionStore dialogMotion;
    DskPortHold ports;
    EngineEnvironment environment;
    QList<DskChildLaunch> children;
};

TEST_F(EngineStartTest, ChildArgumentsStartOnlyTheChildWindow)
{
    const QString launch = DskChildLaunch{QStringLiteral("chat"), QStringLiteral("chat:p:ov2"), QStringLiteral("张三")}.encode();
    const std::unique_ptr<OvixApp> root =
        test::runTask(startEngine({QStringLiteral("multi_window"), QStringLiteral("7"), launch}, environment));
    EXPECT_EQ(root, nullptr);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first().windowId, QStringLiteral("chat:p:ov2"));
    EXPECT_EQ(children.first().title, QStringLiteral("张三"));
    EXPECT_EQ(storage->reads, 0);
    EXPECT_EQ(ring.lines().last(), QStringLiteral("[boot] child ok"));
}

TEST_F(EngineStartTest, AnyOtherArgumentsStartTheMainWindowInTheStagesOrder)
{
    for (const QStringList &arguments : {QStringList(), QStringList{QStringLiteral("--verbose")},
                                         QStringList{QStringLiteral("multi")}}) {
        const std::unique_ptr<OvixApp> root = test::runTask(startEngine(arguments, environment));
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->isVisible());
        EXPECT_TRUE(children.isEmpty());
    }
    // The engine gave the process's watches their subscriptions before its core client
    // installed them: without one they would stay unset.
    EXPECT_TRUE(teamClearNoticeWatch().installed());
    EXPECT_TRUE(memoryWipeNoticeWatch().installed());
    // Taps on friend notices reach the process's router.
    EXPECT_TRUE(deliverFriendNoticeTap(QVariantMap{{QStringLiteral("kind"), QStringLiteral("request")}}));
    EXPECT_EQ(FriendNoticeRouter::instance().take(), (FriendNoticeOpen{QStringLiteral("request"), std::nullopt}));
    EXPECT_EQ(stages(QStringLiteral("take")).mid(0, 10),
              (QStringList{"cjk-font", "portrait", "sessions", "skin", "language", "font", "dialog-motion",
                           "update-store", "frame", "runApp"}));
}

// The main window shows frameless from its first frame: the frame is armed before show().
TEST_F(EngineStartTest, TheMainWindowIsFramelessWhenItFirstShows)
{
    std::unique_ptr<OvixApp> root;
    std::optional<bool> framelessWhenShown;
    struct ShowWatch : QObject
    {
        std::optional<bool> *first;
        explicit ShowWatch(std::optional<bool> *f) : first(f) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *window = dynamic_cast<OvixApp *>(watched);
            if (window && event->type() == QEvent::Show && !*first)
                *first = window->windowFlags().testFlag(Qt::FramelessWindowHint);
            return false;
        }
    } watch(&framelessWhenShown);
    qApp->installEventFilter(&watch);
    root = test::runTask(startEngine({}, environment));
    qApp->removeEventFilter(&watch);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(framelessWhenShown, true);
    EXPECT_TRUE(root->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// The window's own steps run as it shows; the tray waits for the first frame, then starts once.
// Text with no font of its own is set in the program's families from the first page on.
TEST_F(EngineStartTest, TheTrayStartsOnceAfterTheFirstFrame)
{
    const std::unique_ptr<OvixApp> root = test::runTask(startEngine({}, environment));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(QApplication::font().families(), ovixFontFamilies());
    ASSERT_TRUE(test::spinUntil([&] { return stages(QStringLiteral("ok")).contains(QStringLiteral("tray")); }));
    const auto at = [this](const char *line) { return printed.indexOf(QString::fromLatin1(line)); };
    EXPECT_LT(at("[boot] window ok"), at("[boot] frame-after-boot ok"));
    EXPECT_LT(at("[boot] frame-after-boot ok"), at("[boot] tray take"));
    EXPECT_EQ(stages(QStringLiteral("take")).count(QStringLiteral("tray")), 1);
    ASSERT_TRUE(ports.current().has_value());
    EXPECT_EQ(ports.current()->tray->callLog().count(QStringLiteral("start")), 1);
}

// Stores that cannot be read start with their defaults: no saved session, and the window opens.
TEST_F(EngineStartTest, UnreadableStoresStartWithTheirDefaults)
{
    storage->fail = true;
    const std::unique_ptr<OvixApp> root = test::runTask(startEngine({}, environment));
    ASSERT_NE(root, nullptr);
    const QStringList engineStages{"binding", "cjk-font", "portrait", "sessions", "skin", "language", "font",
                                   "dialog-motion", "update-store", "frame", "runApp"};
    QStringList ok = stages(QStringLiteral("ok"));
    EXPECT_TRUE(ok.contains(QStringLiteral("home-init"))); // the home started inside the root
    ok.removeIf([&](const QString &stage) { return !engineStages.contains(stage); });
    EXPECT_EQ(ok, engineStages);
    EXPECT_TRUE(stages(QStringLiteral("err")).isEmpty());
    EXPECT_FALSE(test::runTask(root->services().sessionStore->load()).has_value());
}

// A read that hangs is given up after 15 s; the next stage starts at once.
TEST_F(EngineStartTest, AHungSessionReadEndsAtItsLimitAndTheNextStageFollows)
{
    storage->hold = true;
    std::unique_ptr<OvixApp> root;
    bool started = false;
    auto run = [&]() -> QCoro::Task<void> {
        root = co_await startEngine({}, environment);
        started = true;
    };
    auto task = run();
    ASSERT_TRUE(test::spinUntil([&] { return ring.lines().contains(QStringLiteral("[boot] sessions take")); }));
    time.advance(std::chrono::milliseconds(14'999));
    EXPECT_FALSE(ring.lines().contains(QStringLiteral("[boot] sessions err timeout")));
    time.advance(std::chrono::milliseconds(1));
    const QStringList lines = ring.lines();
    const qsizetype failed = lines.indexOf(QStringLiteral("[boot] sessions err timeout"));
    ASSERT_GE(failed, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(failed + 1), QStringLiteral("[boot] skin take"));
    storage->hold = false;
    storage->released.settle(); // the other stores' reads answer; the late session read is dropped
    time.advance(std::chrono::milliseconds(15'000 * 5));
    ASSERT_TRUE(test::spinUntil([&] { return started; }));
    ASSERT_NE(root, nullptr);
}

// A keychain that takes the call and never answers until the test ends.
class SilentVault final : public DataKeyVault
{
public:
    ~SilentVault() override { answer.settle(); }
    QCoro::Task<DataKey> obtainKey() override
    {
        ++calls;
        const OneShot gate = answer;
        co_await gate.wait();
        throw SecureStorageFailure(QStringLiteral("keychain gone"));
    }
    OneShot answer{OneShot::Resume::Inline};
    int calls = 0;
};

// A first start's storage: an empty secure-storage folder over a keychain that never answers.
std::shared_ptr<SilentVault> useSilentKeychain(EngineEnvironment &environment, const QTemporaryDir &folder,
                                               test::ManualTime &time)
{
    auto vault = std::make_shared<SilentVault>();
    environment.storage = std::make_shared<VaultSecureStorage>(folder.filePath(QStringLiteral("secure-storage")), vault,
                                                               VaultSecureStorage::kKeyLimit, time);
    dskLivePortHold().clear();
    return vault;
}

QStringList engineToasts(const QWidget &root)
{
    QStringList notices;
    for (QWidget *child : root.findChildren<QWidget *>()) {
        if (const auto *toast = dynamic_cast<OvixToast *>(child))
            notices.append(toast->text());
    }
    return notices;
}

// What an earlier run sealed in the storage folder: its start has to ask the keychain.
void sealEarlierEntry(const QString &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile entry(folder + QStringLiteral("/earlier") + SecureEntryCodec::kFileSuffix);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("sealed under the kept key");
}

// A keychain that never answers holds start-up for 3 s, not a step's full limit per store:
// the run goes on in memory and the window says so once.
TEST_F(EngineStartTest, ASilentKeychainGivesUpAfterThreeSecondsAndSaysSoOnce)
{
    QTemporaryDir folder;
    sealEarlierEntry(folder.filePath(QStringLiteral("secure-storage")));
    auto vault = std::make_shared<SilentVault>();
    environment.storage = std::make_shared<VaultSecureStorage>(folder.filePath(QStringLiteral("secure-storage")), vault,
                                                               VaultSecureStorage::kKeyLimit, time);
    std::unique_ptr<OvixApp> root;
    bool started = false;
    auto run = [&]() -> QCoro::Task<void> {
        root = co_await startEngine({}, environment);
        started = true;
    };
    auto task = run();
    ASSERT_TRUE(test::spinUntil([&] { return ring.lines().contains(QStringLiteral("[boot] sessions take")); }));
    time.advance(std::chrono::milliseconds(2'999));
    EXPECT_FALSE(started);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::spinUntil([&] { return started; }));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(stages(QStringLiteral("err")).isEmpty()) << printed.join(u'\n').toStdString();
    EXPECT_EQ(engineToasts(*root), QStringList{kKeychainInMemoryText});
    EXPECT_EQ(vault->calls, 1);
}

// A first start has nothing sealed to read: its window comes without asking the keychain, which
// is asked once the first page is on the screen; one that never answers is told 3 s later, once.
TEST_F(EngineStartTest, AFirstStartShowsItsWindowBeforeAskingTheKeychain)
{
    QTemporaryDir folder;
    const std::shared_ptr<SilentVault> vault = useSilentKeychain(environment, folder, time);
    std::unique_ptr<OvixApp> root = test::runTask(startEngine({}, environment));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());
    ASSERT_TRUE(test::spinUntil([&] { return printed.contains(QStringLiteral("[boot] frame-after-boot ok")); }));
    // The sign-in window took the engine's own port bundle, not the process's.
    EXPECT_TRUE(ports.current().has_value());
    EXPECT_FALSE(dskLivePortHold().current().has_value());
    EXPECT_FALSE(root->home().controller().booting());
    EXPECT_EQ(vault->calls, 1); // asked after the page's frame
    EXPECT_TRUE(engineToasts(*root).isEmpty());

    time.advance(std::chrono::milliseconds(2'999));
    EXPECT_TRUE(engineToasts(*root).isEmpty());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::spinUntil([&] { return !engineToasts(*root).isEmpty(); }));
    EXPECT_EQ(engineToasts(*root), QStringList{kKeychainInMemoryText});
    // The sign-in window with the notice over it, as a first start without a keychain shows it.
    EXPECT_TRUE(test::shotShowsContent(*root, QStringLiteral("engine-first-start-keychain-notice.png")));
    time.advance(std::chrono::milliseconds(10'000));
    EXPECT_EQ(vault->calls, 1);
    EXPECT_TRUE(stages(QStringLiteral("err")).isEmpty()) << printed.join(u'\n').toStdString();
}

// The window is closed while the keychain it asked after its first frame has not answered: the
// late answer (the keychain giving up) finds no window and touches nothing.
TEST_F(EngineStartTest, AWindowClosedWhileItsKeychainIsAskedIsLeftAlone)
{
    QTemporaryDir folder;
    const std::shared_ptr<SilentVault> vault = useSilentKeychain(environment, folder, time);
    std::unique_ptr<OvixApp> root = test::runTask(startEngine({}, environment));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return printed.contains(QStringLiteral("[boot] frame-after-boot ok")); }));
    ASSERT_EQ(vault->calls, 1);
    root.reset();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    time.advance(std::chrono::milliseconds(3'000));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(vault->calls, 1);
    EXPECT_TRUE(stages(QStringLiteral("err")).isEmpty()) << printed.join(u'\n').toStdString();
}

// "--position-nmea=<file>" reaches the program's location channel: locating replays the file.
TEST_F(EngineStartTest, ThePositionOptionReplaysItsNmeaFile)
{
    const auto sentence = [](const QByteArray &body) {
        char sum = 0;
        for (const char c : body)
            sum ^= c;
        return "$" + body + "*" + QByteArray::number(quint8(sum), 16).toUpper().rightJustified(2, '0') + "\n";
    };
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("beijing.nmea")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sentence("GPGGA,080000.00,3954.0000,N,11624.0000,E,1,08,1.0,50.0,M,0.0,M,,")
               + sentence("GPRMC,080000.00,A,3954.0000,N,11624.0000,E,0.0,0.0,010226,,,A"));
    file.close();
    if (!media::createQtPositionSource(file.fileName()))
        GTEST_SKIP() << "Qt's nmea position plugin is not installed (libqt6positioning6-plugins)";

    const std::unique_ptr<OvixApp> root =
        test::runTask(startEngine({QStringLiteral("--position-nmea=") + file.fileName()}, environment));
    ASSERT_NE(root, nullptr);
    std::optional<ChatLocation> located;
    EXPECT_NO_THROW(located = test::runTask(media::locateCurrentPosition()));
    media::setPositionNmeaFile(std::nullopt);
    ASSERT_TRUE(located);
    EXPECT_NEAR(located->lat, 39.9, 1e-6);
    EXPECT_NEAR(located->lng, 116.4, 1e-6);
    EXPECT_EQ(located->accuracy, QStringLiteral("precise"));
}

// The notification switches are kept in the engine's storage, so a start over another storage
// (a profile of its own) finds them there after a restart, not in the program's default one.
TEST_F(EngineStartTest, NotificationSettingsLiveInTheEnginesStorage)
{
    test::runTask(storage->inner.write(notifyUserSettingsKey(), NotifyUserSettings{false, false, true}.encode()));
    const std::unique_ptr<OvixApp> root = test::runTask(startEngine({}, environment));
    ASSERT_NE(root, nullptr);
    NotifyUserSettingsStore &store = NotifyUserSettingsStore::instance();
    EXPECT_FALSE(test::runTask(store.load()).ring) << "the stored switch is read from the engine's storage";
    NotifyUserSettings quiet = store.settings();
    quiet.vibrate = false;
    test::runTask(store.update(quiet));
    const std::optional<QString> kept = test::runTask(storage->inner.read(notifyUserSettingsKey()));
    ASSERT_TRUE(kept.has_value());
    EXPECT_FALSE(NotifyUserSettings::decode(kept).vibrate);
}

} // namespace
} // namespace orvane
