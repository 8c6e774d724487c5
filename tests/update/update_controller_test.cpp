/*
 * Drives the update controller through whole scenarios and checks what it shows, stores, requests
 * and opens. Each test scripts the server's reply, builds a controller over an in-memory store,
 * triggers a check or an install and reads the view state, the stored keys and the request count.
 * A required version leaves a floor in storage that locks later runs, while an optional one can be
 * skipped; many tests turn on that difference. Storage outlives a controller, so building a second
 * one stands for a restart. Replies and stored values must be in place before the step that reads
 * them. The last test covers the plain mapping from platform tags to capabilities.
 */
#include "fake_server.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "recording_url_opener.h"
#include "run_task.h"
#include "core/base/brand.h"
#include "update/update_controller.h"
#include "update/update_install_exception.h"
#include "update_host_fixture.h"
#include "update/update_links.h"
#include "update/update_skip_store.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

const QString kLatest = QStringLiteral("GET /api/update/windows/beta/latest");

// The extra text is placed just before the closing brace, so it must begin with a comma:
// `,"size":2048` gives a valid object, while the same text without the comma would break the JSON.
QByteArray manifestJson(const char *version, const char *extra = "")
{
    return QByteArray(R"({"version":")") + version + R"(","url":"/pkg/orvane.exe")" + extra + "}";
}

class UpdateControllerTest : public ::testing::Test
{
protected:
    // A controller as the entry point makes it: the store hydrated first.
    std::unique_ptr<UpdateController> make(UpdateHostPlatform platform = UpdateHostPlatform::Windows)
    {
        // Each call makes a new store over the current storage, so a test that wants values from
        // an earlier run must replace the storage before calling this. Hydrating first lets the
        // controller see the stored floor and skip as soon as it is built.
        store = std::make_shared<IoUpdateSkipStore>(QStringLiteral("beta"), storage);
        test::runTask(store->hydrate());
        return std::make_unique<UpdateController>(QStringLiteral("beta"), createUpdateClient(server.baseUrl(), time),
                                                  platform, store, UpdateControllerPorts{opener, &time, {}});
    }
    // Replaces the reply for the one route the controller asks, from the next request on.
    void serve(int status, const QByteArray &body) { server.on(kLatest, test::FakeReply::json(status, body)); }
    QMap<QString, QString> stored()
    {
        // Writes to storage may still be under way when the controller returns; waiting for them
        // keeps the caller from reading old values.
        test::runTask(store->settled());
        return storage->values();
    }

    test::ManualTime time;
    test::FakeServer server;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<IoUpdateSkipStore> store;
    std::shared_ptr<test::RecordingUrlOpener> opener = std::make_shared<test::RecordingUrlOpener>();
};

TEST_F(UpdateControllerTest, ForgetsVersionsTheRunningProgramHasReached)
{
    // The running version lies between the two cases. Floor 1.0.9 and skip 1.0.8 are already
    // reached, so both keys are erased; 1.1.0 and 1.0.10 are still ahead, so both stay and the
    // floor alone makes the update required.
    for (const auto &[floor, skip, kept] : {std::tuple{"1.0.9", "1.0.8", false}, std::tuple{"1.1.0", "1.0.10", true}}) {
        storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{
            {QStringLiteral("update.lock_floor"), QString::fromLatin1(floor)},
            {QStringLiteral("update.skip.beta"), QString::fromLatin1(skip)}});
        const auto controller = make();
        const auto values = stored();
        EXPECT_EQ(values.contains(QStringLiteral("update.lock_floor")), kept) << floor;
        EXPECT_EQ(values.contains(QStringLiteral("update.skip.beta")), kept) << skip;
        EXPECT_EQ(controller->urgency(), kept ? UpdateUrgency::Required : UpdateUrgency::None) << floor;
    }
}

TEST_F(UpdateControllerTest, ARequiredVersionStaysLockedThroughA404AndARestartWithoutNetwork)
{
    serve(200, manifestJson("1.1.0", R"(,"size":2048,"notes":"重要修复")"));
    auto controller = make();
    test::runTask(controller->check());
    EXPECT_EQ(controller->urgency(), UpdateUrgency::Required);
    EXPECT_TRUE(controller->mustLock());
    EXPECT_EQ(stored().value(QStringLiteral("update.lock_floor")), QStringLiteral("1.1.0"));
    LumetViewState locked = controller->viewState();
    EXPECT_EQ(locked, (LumetViewState{QStringLiteral("1.1.0"), UpdateUrgency::Required, true, 2048,
                                      QStringLiteral("重要修复"), false, InstallCapability::External}));

    // A 404 normally means that there is nothing newer, but it must not release a lock already
    // set. The clock moves by the full 600 s gap so that the activation check really sends a
    // second request.
    serve(404, "{}");
    time.advance(600s);
    test::runTask(controller->checkOnActivation());
    EXPECT_EQ(server.count(kLatest), 2);
    EXPECT_EQ(controller->viewState(), locked);

    // A new run: the service is unreachable, the floor still locks, without size or notes.
    controller.reset();
    serve(500, "{}");
    // The storage is the same, so the new controller finds floor 1.1.0. Only the version was
    // stored, which is why the size and notes are gone from the view state below.
    controller = make();
    test::runTask(controller->runSilentCheckOnce());
    EXPECT_EQ(controller->failures(), 1);
    EXPECT_FALSE(controller->manifest());
    EXPECT_EQ(controller->viewState(), (LumetViewState{QStringLiteral("1.1.0"), UpdateUrgency::Required, true,
                                                      std::nullopt, QString(), false, InstallCapability::External}));
}

TEST_F(UpdateControllerTest, AnOptionalManifestIsNotReplacedByOneThatIsNotNewer)
{
    serve(200, manifestJson("1.0.10"));
    const auto controller = make();
    test::runTask(controller->check());
    ASSERT_TRUE(controller->manifest());
    // With 1.0.10 held, 1.0.9 and 1.0.8 are both older, so a service that steps back does not take
    // away the update already on offer.
    for (const char *body : {R"({"version":"1.0.9","url":"/p"})", R"({"version":"1.0.8","url":"/p"})"}) {
        serve(200, body);
        test::runTask(controller->check());
        EXPECT_EQ(controller->manifest()->version, QStringLiteral("1.0.10")) << body;
    }
    EXPECT_EQ(controller->urgency(), UpdateUrgency::Optional);
    EXPECT_TRUE(controller->holdsUpdate());
    // Only a required version writes the floor; an optional one must not lock the next start.
    EXPECT_FALSE(stored().contains(QStringLiteral("update.lock_floor")));
}

TEST_F(UpdateControllerTest, SkipsOnlyOptionalVersions)
{
    serve(200, manifestJson("1.0.10"));
    const auto controller = make();
    QSignalSpy changed(controller.get(), &UpdateController::changed);
    test::runTask(controller->check());
    EXPECT_FALSE(controller->viewState().skipped);
    controller->skipCurrent();
    EXPECT_TRUE(controller->viewState().skipped);
    EXPECT_EQ(stored().value(QStringLiteral("update.skip.beta")), QStringLiteral("1.0.10"));
    // One signal came from the check that found the manifest and one from the skip.
    EXPECT_EQ(changed.size(), 2);
    // The surrounding spaces are ignored, so this is the version already skipped.
    controller->skipVersion(QStringLiteral(" 1.0.10 "));
    EXPECT_EQ(changed.size(), 2); // the same version again changes nothing

    // The skip belongs to 1.0.10 alone, so the newer 1.0.11 is offered again.
    serve(200, manifestJson("1.0.11"));
    test::runTask(controller->check());
    EXPECT_FALSE(controller->viewState().skipped);

    // 1.1.0 would be a required update, 1.0.9 is not newer than the running program and the last
    // is no version at all. Each leaves the stored skip as it was.
    for (const char *ignored : {"1.1.0", "1.0.9", "not a version"}) {
        controller->skipVersion(QString::fromLatin1(ignored));
        EXPECT_EQ(store->skippedVersion(), QStringLiteral("1.0.10")) << ignored;
    }
    // A skipped build of the same core version counts as skipped.
    EXPECT_TRUE(controller->isSkipped(QStringLiteral("1.0.10+3")));
}

TEST_F(UpdateControllerTest, ARequiredManifestReplacesAnyOtherFloor)
{
    storage = std::make_shared<MemorySecureStorage>(
        QMap<QString, QString>{{QStringLiteral("update.lock_floor"), QStringLiteral("2.0.0")}});
    serve(200, manifestJson("1.1.0"));
    const auto controller = make();
    // Before any check the view shows the stored floor.
    EXPECT_EQ(controller->viewState().version, QStringLiteral("2.0.0"));
    test::runTask(controller->check());
    // A required manifest from the service wins over the stored floor even when it is lower: 2.0.0
    // becomes 1.1.0, so the service can take back a floor set too high.
    EXPECT_EQ(stored().value(QStringLiteral("update.lock_floor")), QStringLiteral("1.1.0"));
    EXPECT_EQ(controller->viewState().version, QStringLiteral("1.1.0"));
}

TEST_F(UpdateControllerTest, ActivationChecksKeepTheirGapAndManualChecksDoNotMoveIt)
{
    serve(404, "{}");
    const auto controller = make();
    EXPECT_EQ(controller->untilNextCheck(), 0ms);
    test::runTask(controller->checkOnActivation());
    // The second call falls inside the gap opened by the first and sends nothing.
    test::runTask(controller->checkOnActivation());
    EXPECT_EQ(server.count(kLatest), 1);
    const auto first = controller->lastCheckAt();

    time.advance(200s);
    // The gap is 600 s and 200 s have passed, so 400 s remain.
    EXPECT_EQ(controller->untilNextCheck(), 400s);
    test::runTask(controller->checkManual());
    test::runTask(controller->checkManual());
    // One activation check and two manual ones make 3: manual checks ignore the gap. They also
    // leave the last check time alone, so the activation check below is still held back.
    EXPECT_EQ(server.count(kLatest), 3);
    EXPECT_EQ(controller->lastCheckAt(), first);
    test::runTask(controller->checkOnActivation());
    EXPECT_EQ(server.count(kLatest), 3);

    // 200 s + 400 s = 600 s since the first check, so the gap has just run out and the next
    // activation asks again.
    time.advance(400s);
    test::runTask(controller->checkOnActivation());
    EXPECT_EQ(server.count(kLatest), 4);
    // A clock that went back never stretches the wait beyond one gap.
    time.advanceMicros(-3'600'000'000LL);
    EXPECT_EQ(controller->untilNextCheck(), 600s);
}

TEST_F(UpdateControllerTest, OverlappingTriggersDoNotRepeatTheirRequest)
{
    server.on(kLatest, test::FakeReply::never());
    const auto controller = make();
    test::Started<void> first(controller->checkOnActivation());
    test::Started<void> second(controller->checkOnActivation());
    test::Started<void> silent(controller->runSilentCheckOnce());
    test::Started<void> silentAgain(controller->runSilentCheckOnce());
    // The repeated calls end at once, without waiting for the request still open from the first
    // call of their kind.
    EXPECT_TRUE(second.done());
    EXPECT_TRUE(silentAgain.done());
    // One request comes from activation and one from the silent check; the two triggers do not
    // block each other. Both must be out before the clock moves, so that their timeouts can run.
    ASSERT_TRUE(test::spinUntil([&] { return server.count(kLatest) == 2; }));
    for (int turn = 0; turn < 3 && !(first.done() && silent.done()); ++turn) {
        time.advance(3s);
        first.waitDone(50ms);
        silent.waitDone(50ms);
    }
    EXPECT_TRUE(first.done() && silent.done());
    EXPECT_EQ(server.count(kLatest), 2);
    // Both open requests timed out, and each counts as a failure.
    EXPECT_EQ(controller->failures(), 2);
}

TEST_F(UpdateControllerTest, FailuresCountUntilTheServiceAnswers)
{
    const auto controller = make();
    serve(500, "{}");
    test::runTask(controller->check());
    serve(200, "[]");
    test::runTask(controller->check());
    EXPECT_EQ(controller->failures(), 2);
    serve(200, R"({"version":"1.0.10"})"); // bad manifest: also a failed fetch
    test::runTask(controller->check());
    EXPECT_EQ(controller->failures(), 3);
    // A 404 is a proper answer from the service, so it clears the count although it brings no
    // manifest.
    serve(404, "{}");
    test::runTask(controller->check());
    EXPECT_EQ(controller->failures(), 0);
}

TEST_F(UpdateControllerTest, AHostTheServiceDoesNotServeNeverAsks)
{
    // The floor is stored on purpose: on a host the service does not serve, no update could ever
    // lift the lock, so even a floor of 2.0.0 must show nothing.
    storage = std::make_shared<MemorySecureStorage>(
        QMap<QString, QString>{{QStringLiteral("update.lock_floor"), QStringLiteral("2.0.0")}});
    const auto controller = make(UpdateHostPlatform::Other);
    test::runTask(controller->check());
    EXPECT_EQ(test::runTask(controller->checkManual()).status, ManualUpdateStatus::Failed);
    // Neither the automatic nor the manual check sent a request; the manual one reports Failed
    // without asking.
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(controller->urgency(), UpdateUrgency::None);
    EXPECT_EQ(controller->viewState(), LumetViewState());
    EXPECT_EQ(controller->installCapability(), InstallCapability::Unsupported);
}

TEST_F(UpdateControllerTest, TheLockButtonDoesNothingBeforeAnUpdateIsRequired)
{
    // A required version is waiting on the server, but no check has run, so the controller cannot
    // know of it. The button must not start a check of its own here.
    serve(200, manifestJson("1.1.0"));
    const auto controller = make();
    test::runTask(controller->installRequired()); // nothing known yet: not required, nothing opens
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_EQ(server.count(kLatest), 0);
}

TEST_F(UpdateControllerTest, TheFloorAloneChecksFirstAndFallsBackToTheDownloadPage)
{
    storage = std::make_shared<MemorySecureStorage>(
        QMap<QString, QString>{{QStringLiteral("update.lock_floor"), QStringLiteral("1.1.0")}});
    serve(404, "{}");
    const auto controller = make();
    // Only the version is known from the floor, not a link, so installing asks the service first.
    // The 404 brings no link either, and the official page is opened so that a locked user still
    // has a way forward.
    test::runTask(controller->installRequired());
    EXPECT_EQ(server.count(kLatest), 1);
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.last(), QUrl(officialDownloadUrl()));
}

TEST_F(UpdateControllerTest, ADownloadLinkThatIsNoWebAddressFailsTheInstallAndNeverReachesTheBrowser)
{
    test::DownloadsInTemp downloads(time);
    // The link has a scheme but no host. The check still accepts this manifest, and 1.1.0 makes
    // the update required, so the install goes ahead as far as the link and fails there.
    serve(200, R"({"version":"1.1.0","url":"https://","sha256":"00"})");
    const auto controller = make();
    test::runTask(controller->check());
    EXPECT_THROW(test::runTask(controller->installRequired()), UpdateInstallException);
    EXPECT_TRUE(opener->opened.isEmpty());
}

TEST_F(UpdateControllerTest, FlagsAndHooksNotifyOnlyOnChange)
{
    const auto controller = make();
    QSignalSpy changed(controller.get(), &UpdateController::changed);
    controller->markUpdateDialogPending();
    controller->markUpdateDialogPending();
    EXPECT_TRUE(controller->updateDialogPending());
    controller->clearUpdateDialogPending();
    controller->clearUpdateDialogPending();
    // Four calls give two signals: one when the flag is set and one when it is cleared.
    EXPECT_EQ(changed.size(), 2);

    int first = 0, second = 0;
    // Setting a hook replaces the one before and returns a number for its owner. Clearing works
    // only with the current number, so a page that closes late cannot remove the hook of the page
    // that followed it.
    const int a = controller->setActivationHook([&] { ++first; });
    const int b = controller->setActivationHook([&] { ++second; });
    controller->clearActivationHook(a); // the older owner no longer holds the hook
    controller->notePageChanged();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    controller->clearActivationHook(b);
    controller->notePageChanged();
    EXPECT_EQ(second, 1);
}

TEST_F(UpdateControllerTest, ACheckThatOutlivesItsControllerEndsQuietly)
{
    server.on(kLatest, test::FakeReply::never());
    auto controller = make();
    test::Started<void> check(controller->runSilentCheckOnce());
    ASSERT_TRUE(test::spinUntil([&] { return server.count(kLatest) == 1; }));
    // The controller goes away while its request is still open. The task must then finish without
    // touching it and without an error; the clock is moved on because only the timeout can end a
    // request that gets no answer.
    controller.reset();
    for (int turn = 0; turn < 3 && !check.done(); ++turn) {
        time.advance(3s);
        check.waitDone(50ms);
    }
    EXPECT_TRUE(check.done());
    EXPECT_FALSE(check.error());
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(UpdateHostPlatformRules, TagsPathsAndCapabilities)
{
    struct Case
    {
        const char *tag;
        UpdateHostPlatform platform;
        InstallCapability capability;
    };
    // An unknown tag and an empty one both fall back to Other, which cannot install.
    const Case cases[] = {
        {"ios", UpdateHostPlatform::Ios, InstallCapability::Store},
        {"android", UpdateHostPlatform::Android, InstallCapability::InApp},
        {"windows", UpdateHostPlatform::Windows, InstallCapability::External},
        {"web", UpdateHostPlatform::Web, InstallCapability::Reload},
        {"macos", UpdateHostPlatform::Other, InstallCapability::Unsupported},
        {"", UpdateHostPlatform::Other, InstallCapability::Unsupported},
    };
    for (const Case &c : cases) {
        const UpdateHostPlatform platform = updateHostPlatformFor(QString::fromLatin1(c.tag));
        EXPECT_EQ(platform, c.platform) << c.tag;
        EXPECT_EQ(updateInstallCapability(platform), c.capability) << c.tag;
        // For the served platforms the name used in the request path is the tag itself; Other has
        // no name, so no path can be built for it.
        EXPECT_EQ(updateApiPlatform(platform), c.platform == UpdateHostPlatform::Other
                                                   ? std::nullopt
                                                   : std::optional<QString>(QString::fromLatin1(c.tag)))
            << c.tag;
    }
    EXPECT_EQ(updateHostPlatformFor(currentPlatformTag()), UpdateHostPlatform::Windows);
}

} // namespace
} // namespace orvane
