/*
 * Follows a voice message from its URL to a playing file. The rule tests cover the pure functions
 * that choose an extension, a cache name and an error text. The landing tests turn a ChatMedia
 * into a local file through a real ChatFileCache, a fake HTTP server and a scripted storage SDK.
 * The player tests then check how open, play, pause, the end of a clip and dispose reach the
 * platform player, first with a fake that logs its calls and finally with the Qt player.
 */
#include "core/base/private_temp.h"
#include "fake_server.h"
#include "manual_time.h"
#include "media/files/chat_file_cache.h"
#include "media/voice/voice_file_player.h"
#include "media/voice/voice_playback.h"
#include "media_fakes.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is asked in a nested #if because a preprocessor without it could not parse the
// call, even behind a defined() test on the same line.
#define ORVANE_VOICE_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// The other compiler signal for AddressSanitizer. If both apply, the second definition is
// identical to the first, which the language allows.
#define ORVANE_VOICE_TEST_LSAN 1
#endif
#ifdef ORVANE_VOICE_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace orvane::media {
namespace {

TEST(VoicePlaybackRules, PlaybackExtensionFromExtensionThenUrl)
{
    struct Case
    {
        const char *extension;
        const char *url;
        const char *expected;
    };
    // Spaces, a leading dot and upper case do not matter, and audio.WAV counts as wav. The URL is
    // used only when the extension is empty, without its query, and a dot in a folder name, as in
    // dir.v1/clip, is no extension. Whatever is not recognised ends as m4a.
    const Case cases[] = {
        {"AMR", "", "amr"},
        {" .amr ", "", "amr"},
        {"", "https://h.test/v/clip.AMR?t=1", "amr"},
        {"aac", "https://h.test/v/clip.amr", "m4a"}, // the extension wins over the URL
        {"mp3", "", "mp3"},
        {"audio.WAV", "", "wav"},
        {"m-4a", "", "m4a"},
        {"", "https://h.test/v/noext", "m4a"},
        {"", "https://h.test/dir.v1/clip", "m4a"},
        {"", "", "m4a"},
        {"ogg", "", "m4a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " | " + c.url);
        EXPECT_EQ(voicePlaybackExt(QString::fromUtf8(c.extension), QString::fromUtf8(c.url)),
                  QString::fromUtf8(c.expected));
        // The format is unsupported exactly where the chosen extension is amr, so both functions
        // have to read their input the same way.
        EXPECT_EQ(voiceFormatUnsupportedOnWindows(QString::fromUtf8(c.extension), QString::fromUtf8(c.url)),
                  QByteArray(c.expected) == "amr");
    }
}

TEST(VoicePlaybackRules, JoinAndErrorTexts)
{
    // The folder loses outer spaces and trailing separators of both kinds, and separators in the
    // name become underscores. That turns ../x into .._x, so a name cannot lead out of the cache
    // folder.
    EXPECT_EQ(joinCachePath(QStringLiteral(" /cache/files//\\ "), QStringLiteral("a/b\\c.m4a")),
              QStringLiteral("/cache/files/a_b_c.m4a"));
    EXPECT_EQ(joinCachePath(QStringLiteral("C:\\cache\\"), QStringLiteral("../x")), QStringLiteral("C:\\cache/.._x"));

    // A message with the 404 status is replaced by the not-found text. Other messages are kept
    // without their outer spaces, and a blank one becomes the general failure text.
    EXPECT_EQ(voicePlayErrorText(QStringLiteral("下载失败（404），请重试")), kVoiceNotFoundText);
    EXPECT_EQ(voicePlayErrorText(QStringLiteral(" 网络超时，请重试 ")), QStringLiteral("网络超时，请重试"));
    EXPECT_EQ(voicePlayErrorText(QStringLiteral("  ")), kVoicePlayFailedText);
}

TEST(VoicePlaybackRules, UrlsThatShareA31BitHashGetTheirOwnFiles)
{
    // These two collide under a 31-bit FNV hash of the URL.
    const QString first = QStringLiteral("https://files.example.test/voice/28048.m4a");
    const QString second = QStringLiteral("https://files.example.test/voice/237026.m4a");
    // If two URLs shared a cache name, the second message would play the clip of the first. Spaces
    // around a URL must not change the name, or the same clip would be downloaded twice.
    EXPECT_NE(voiceCacheFileName(QString(), first), voiceCacheFileName(QString(), second));
    EXPECT_EQ(voiceCacheFileName(QString(), QStringLiteral(" ") + first + QStringLiteral(" ")),
              voiceCacheFileName(QString(), first));
    EXPECT_EQ(voiceCacheKey(first).size(), 64);
}

class VoiceLandingTest : public ::testing::Test
{
protected:
    void SetUp() override { cache.emplace(services(nullptr, true)); }

    // The services hold plain pointers to members of this fixture. The cache is declared last and
    // so destroyed first, before anything it points to.
    ChatFileServices services(fakes::ScriptedStorage *storage, bool harness)
    {
        ChatFileServices s;
        s.photo = &host;
        s.storage = storage;
        s.timers = &time;
        s.root = root.path();
        s.testHarness = harness;
        s.desktopHost = true;
        return s;
    }
    QString folder() const { return root.path() + QStringLiteral("/orvane_chat_files"); }
    QString url(const QString &path) const { return server.baseUrl() + path; }
    static ChatMedia voice(QString url, QString ext, std::optional<QString> localPath = std::nullopt)
    {
        ChatMedia media;
        media.url = std::move(url);
        media.ext = std::move(ext);
        media.localPath = std::move(localPath);
        return media;
    }
    VoicePlaybackReady land(const ChatMedia &media, bool own = false)
    {
        // Runs the landing task to its end, so the tests can read the result as a plain value. The
        // own flag says whether the message is the user's own, which decides if its localPath may
        // be used.
        return test::runTask(landVoiceForPlayback(*cache, media, own));
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // An ASSERT leaves only this helper, not the test that called it; a failed write is
        // recorded and the test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so comparing with expected content also
        // fails when the file is missing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
    QTemporaryDir elsewhere;
    test::FakeServer server;
    test::ManualTime time;
    fakes::ScriptedHostChannel host;
    std::optional<ChatFileCache> cache;
};

TEST_F(VoiceLandingTest, AmrIsRefusedWithoutAnyRequest)
{
    // The server would answer this request, so the empty request list shows that the refusal comes
    // before any network access.
    server.on(QStringLiteral("GET /a.amr"), test::FakeReply{200, "amr bytes"});
    // Here the extension alone marks the clip as AMR, against an .m4a URL; in the next line the
    // URL alone does.
    EXPECT_EQ(land(voice(url("/a.m4a"), QStringLiteral(".AMR"))), VoicePlaybackReady::failed(kVoiceFormatUnsupportedText));
    EXPECT_EQ(land(voice(url("/a.amr"), QString())), VoicePlaybackReady::failed(kVoiceFormatUnsupportedText));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(VoiceLandingTest, DownloadsOnceThenPlaysFromTheCache)
{
    server.on(QStringLiteral("GET /v/clip"), test::FakeReply{200, "aac voice"});
    const ChatMedia media = voice(url("/v/clip"), QStringLiteral("aac"));

    const VoicePlaybackReady first = land(media);
    ASSERT_TRUE(first.ok()) << first.error.value_or(QString()).toStdString();
    // The URL has no suffix, so the .m4a comes from the aac extension.
    EXPECT_TRUE(first.path->endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(first.path->startsWith(folder() + QStringLiteral("/voice-")));
    EXPECT_EQ(readFile(*first.path), "aac voice");

    // The second call must give the same path while the server still counts one request.
    EXPECT_EQ(land(media), first);
    EXPECT_EQ(server.count(QStringLiteral("GET /v/clip")), 1);
}

TEST_F(VoiceLandingTest, DownloadFailuresBecomeUserTexts)
{
    server.on(QStringLiteral("GET /gone.m4a"), test::FakeReply{404, "missing"});
    server.on(QStringLiteral("GET /broken.m4a"), test::FakeReply{500, "oops"});
    server.on(QStringLiteral("GET /empty.m4a"), test::FakeReply{200, ""});

    EXPECT_EQ(land(voice(url("/gone.m4a"), QString())), VoicePlaybackReady::failed(kVoiceNotFoundText));
    EXPECT_EQ(land(voice(url("/broken.m4a"), QString())),
              VoicePlaybackReady::failed(QStringLiteral("下载失败（500），请重试")));
    // A 200 answer without a body is a failure as well; stored as a clip, it would be found in the
    // cache on each later play.
    EXPECT_EQ(land(voice(url("/empty.m4a"), QString())), VoicePlaybackReady::failed(kVoicePlayFailedText));
    EXPECT_EQ(land(voice(QStringLiteral("  "), QString())), VoicePlaybackReady::failed(kVoicePlayFailedText));
    // Only web addresses are fetched: a file URL is refused instead of being read from the disk.
    EXPECT_EQ(land(voice(QStringLiteral("file:///etc/hostname"), QString())),
              VoicePlaybackReady::failed(kVoicePlayFailedText));

    // Nothing is left that a later play could take for a cached clip.
    const QStringList left = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, so a partial download under a dot name would be noticed.
    EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
}

TEST_F(VoiceLandingTest, TheSdkAnswerIsFinal)
{
    server.on(QStringLiteral("GET /s.m4a"), test::FakeReply{200, "from http"});
    fakes::ScriptedStorage storage;
    // Replaces the cache from SetUp with one that has a storage SDK, which is asked before HTTP.
    cache.emplace(services(&storage, false));

    // "Done" without a file: no second source is tried.
    EXPECT_EQ(land(voice(url("/s.m4a"), QString())), VoicePlaybackReady::failed(kVoicePlayFailedText));
    EXPECT_EQ(storage.calls.size(), 1);
    EXPECT_EQ(server.count(QStringLiteral("GET /s.m4a")), 0);

    // The same URL works now, so the failure before was not remembered and left nothing in the
    // cache.
    storage.writes = "from the sdk";
    const VoicePlaybackReady landed = land(voice(url("/s.m4a"), QString()));
    ASSERT_TRUE(landed.ok());
    EXPECT_EQ(readFile(*landed.path), "from the sdk");

    // A refusal falls back to HTTP.
    storage.code = 500;
    // The added query makes this a new cache entry; the old URL would be answered from the file
    // just landed. The server counts it under the same path.
    const VoicePlaybackReady other = land(voice(url("/s.m4a?v=2"), QString()));
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(readFile(*other.path), "from http");
    EXPECT_EQ(server.count(QStringLiteral("GET /s.m4a")), 1);
}

TEST_F(VoiceLandingTest, OnlyTheUsersOwnFileInOurFoldersIsOpened)
{
    server.on(QStringLiteral("GET /p.m4a"), test::FakeReply{200, "downloaded"});
    const QString outside = elsewhere.path() + QStringLiteral("/secret.m4a");
    writeFile(outside, "not for playing");
    const QString inCache = folder() + QStringLiteral("/entry/own.m4a");
    // Also creates the entry folder, which has to exist before the link below can be placed in it.
    writeFile(inCache, "own clip");
    const QString linked = folder() + QStringLiteral("/entry/link.m4a");
    ASSERT_TRUE(QFile::link(outside, linked));
    const QString recording = writePrivateTempFile("fresh recording", QStringLiteral(".m4a"));

    struct Case
    {
        const char *name;
        QString localPath;
        bool own;
        QByteArray plays;
    };
    // A local path is used only when the message is the user's own and the file really lies in the
    // cache or the private temp folder. The link has a name inside the cache, but its target is
    // outside, so it is not followed. A path that is refused is no error: the clip is fetched from
    // its URL.
    const Case cases[] = {
        {"peer, outside", outside, false, "downloaded"},
        {"peer, in cache", inCache, false, "downloaded"},
        {"own, outside", outside, true, "downloaded"},
        {"own, link out of the cache", linked, true, "downloaded"},
        {"own, in cache", inCache, true, "own clip"},
        {"own, private temp", recording, true, "fresh recording"},
        {"own, http text", url("/p.m4a"), true, "downloaded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VoicePlaybackReady ready = land(voice(url("/p.m4a"), QStringLiteral("m4a"), c.localPath), c.own);
        ASSERT_TRUE(ready.ok());
        EXPECT_EQ(readFile(*ready.path), c.plays);
    }
    // Five rows expect the downloaded clip, but one request serves them all, since the later ones
    // find it in the cache.
    EXPECT_EQ(server.count(QStringLiteral("GET /p.m4a")), 1);
    // The recording lies in the private temp folder, outside the temporary directories that clean
    // themselves up.
    QFile::remove(recording);
}

// What a voice bubble does: land, then open its player unless it is gone.
class TappedVoice : public QObject
{
public:
    explicit TappedVoice(std::unique_ptr<VoiceFilePlayer> player) : player_(std::move(player)) {}
    QCoro::Task<bool> tap(ChatFileCache &cache, ChatMedia media)
    {
        // The bubble may be deleted while the task is suspended, which leaves this dangling. The
        // QPointer lives in the coroutine frame and turns null on deletion.
        QPointer<TappedVoice> self(this);
        auto landing = landVoiceForPlayback(cache, std::move(media), false);
        const VoicePlaybackReady ready = co_await landing;
        // Must come before player_ is touched, since that member is gone together with the bubble.
        if (!self || !ready.ok())
            co_return false;
        player_->open(*ready.path);
        player_->play();
        co_return true;
    }

private:
    std::unique_ptr<VoiceFilePlayer> player_;
};

class FakePlatformPlayer final : public VoicePlatformPlayer
{
public:
    // Shared between the test and the fake players, so it can be read after a player is destroyed
    // and it counts across several of them.
    struct Log
    {
        QStringList calls;
        int created = 0;
        std::function<void()> completion; // the latest handler, to fire completions
    };
    explicit FakePlatformPlayer(std::shared_ptr<Log> log) : log_(std::move(log)) { ++log_->created; }
    // The stored handler captures this, so it must not stay in the log after the fake is gone.
    ~FakePlatformPlayer() override { log_->completion = nullptr; }

    void setSource(const QString &path, const QString &mimeType) override
    {
        // A new source clears the finished state, which is why a clip opened after another has
        // ended starts without a seek.
        done_ = false;
        log_->calls.append(QStringLiteral("source ") + QFileInfo(path).fileName() + QLatin1Char(' ') + mimeType);
    }
    void resume() override { log_->calls.append(QStringLiteral("resume")); }
    void pause() override { log_->calls.append(QStringLiteral("pause")); }
    void seekToStart() override
    {
        done_ = false;
        log_->calls.append(QStringLiteral("seek 0"));
    }
    bool completed() const override { return done_; }
    void setCompletionHandler(std::function<void()> handler) override
    {
        log_->calls.append(QStringLiteral("subscribe"));
        // The state is set before the handler runs, so completed() is already true inside it.
        // Nothing is touched after the handler, because it may destroy this fake.
        log_->completion = [this, handler] {
            done_ = true;
            handler();
        };
    }
    void setErrorHandler(std::function<void(QString)>) override {}

private:
    std::shared_ptr<Log> log_;
    bool done_ = false;
};

std::unique_ptr<AudioplayersVoiceFilePlayer> fakePlayer(const std::shared_ptr<FakePlatformPlayer::Log> &log)
{
    // The factory holds its own reference to the log and runs only when the player first needs a
    // platform player.
    return std::make_unique<AudioplayersVoiceFilePlayer>(
        [log]() -> std::unique_ptr<VoicePlatformPlayer> { return std::make_unique<FakePlatformPlayer>(log); });
}

TEST_F(VoiceLandingTest, ABubbleGoneMidLoadDropsTheResult)
{
    server.on(QStringLiteral("GET /slow.m4a"), test::FakeReply::never());
    auto log = std::make_shared<FakePlatformPlayer::Log>();
    auto *bubble = new TappedVoice(fakePlayer(log));
    test::Started<bool> tapping(bubble->tap(*cache, voice(url("/slow.m4a"), QString())));
    // Waits until the request has reached the server, so the bubble is deleted in the middle of
    // the load and not before it.
    ASSERT_TRUE(test::spinUntil([&] { return server.count(QStringLiteral("GET /slow.m4a")) == 1; }));
    delete bubble;
    server.answerHeld(test::FakeReply{200, "late clip"});
    ASSERT_TRUE(tapping.waitDone());
    EXPECT_EQ(tapping.value(), std::optional<bool>(false));
    // No platform player was created, so the late clip was neither opened nor played.
    EXPECT_EQ(log->created, 0);
}

TEST(VoiceFilePlayerTest, MimeTypeFromTheNamesEnd)
{
    // The suffix is matched without regard to case and needs its dot, so a file named just m4a has
    // no type. AMR gives an empty type as well.
    const std::pair<const char *, const char *> cases[] = {
        {"/c/voice-1.M4A", "audio/mp4"}, {"a.aac", "audio/mp4"}, {"a.mp4", "audio/mp4"},
        {"a.Mp3", "audio/mpeg"},         {"a.wav", "audio/wav"}, {"a.amr", ""},
        {"m4a", ""},
    };
    for (const auto &[path, mime] : cases)
        EXPECT_EQ(voiceMimeTypeForPath(QString::fromUtf8(path)), QString::fromUtf8(mime)) << path;
}

TEST(VoiceFilePlayerTest, PlaysRestartsAfterTheEndAndDisposes)
{
    auto log = std::make_shared<FakePlatformPlayer::Log>();
    auto player = fakePlayer(log);
    player->play();
    player->pause();
    EXPECT_EQ(log->created, 0); // idle until open

    int ended = 0;
    player->setOnEnded([&] { ++ended; });
    player->open(QStringLiteral("/c/voice-1.m4a"));
    player->play();
    player->pause();
    player->play(); // a pause resumes where it was
    // The first clip ends here. Opening the next one then gives source and resume only, while
    // playing again after the second end adds a seek to the start.
    log->completion();
    player->open(QStringLiteral("/c/voice-2.wav"));
    player->play();
    log->completion();
    player->play(); // after the end: from the start
    EXPECT_EQ(ended, 2);
    // Opening a second clip reuses the platform player, which is why the log shows only one
    // subscribe.
    EXPECT_EQ(log->created, 1);
    EXPECT_EQ(log->calls, (QStringList{"subscribe", "source voice-1.m4a audio/mp4", "resume", "pause", "resume",
                                       "source voice-2.wav audio/wav", "resume", "seek 0", "resume"}));

    int replaced = 0;
    // Setting a handler replaces the earlier one: the next end counts in replaced, and ended stays
    // at 2.
    player->setOnEnded([&] { ++replaced; });
    log->completion();
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(ended, 2);

    player->dispose();
    log->calls.clear();
    player->play();
    player->pause();
    EXPECT_TRUE(log->calls.isEmpty());

    // A new open starts a fresh platform player; the dropped callback stays dropped.
    player->open(QStringLiteral("/c/voice-3.mp3"));
    // Fires the handler of the second platform player. The count stays at 1 because dispose
    // dropped the callback and open does not bring it back.
    log->completion();
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(replaced, 1);
}

TEST(VoiceFilePlayerTest, TheEndCallbackMayDisposeThePlayer)
{
    auto log = std::make_shared<FakePlatformPlayer::Log>();
    auto player = fakePlayer(log);
    bool ended = false;
    player->setOnEnded([&] {
        ended = true;
        player->dispose(); // what a bubble does when its clip ends
    });
    player->open(QStringLiteral("/c/voice.m4a"));
    // Fires a copy. If dispose destroys the fake, its destructor clears log->completion, which
    // would otherwise destroy the function while it is running.
    const auto fire = log->completion;
    fire();
    EXPECT_TRUE(ended);
    // Playing after dispose must still return normally.
    player->play();
}

// Builds a short silent PCM WAV file.
QByteArray silentWav()
{
    const int rate = 16000;
    // A tenth of a second of 16-bit mono: 16000 / 10 samples of 2 bytes each make 3200 bytes.
    const QByteArray samples(rate / 10 * 2, '\0');
    QByteArray out;
    // WAV numbers are little-endian, so the low byte goes first: 16000 is 0x3E80 and is written as
    // 80 3E 00 00.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    out.append("RIFF");
    // The RIFF size leaves out its own 8 bytes: 36 bytes of remaining header plus 3200 of samples
    // give 3236, in a file of 3244 bytes.
    u32(36 + quint32(samples.size()));
    out.append("WAVEfmt ");
    // Sixteen bytes of format follow: PCM, one channel, the sample rate, 32000 bytes per second, 2
    // bytes per frame and 16 bits per sample. The rates have to agree with the samples built
    // above.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(samples.size()));
    out.append(samples);
    return out;
}

// The real player over Qt Multimedia, with or without a sound device: it must neither crash
// nor report anything but the user text.
TEST(VoiceFilePlayerTest, QtPlayerSmoke)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/voice.wav");
    {
        // The inner scope closes the file, so its bytes are on disk before a player opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(silentWav());
    }
    {
        // Qt Multimedia starts its backend (GStreamer, PulseAudio) once per process and never
        // ends it; only what comes after is ours to check for leaks.
#ifdef ORVANE_VOICE_TEST_LSAN
        __lsan::ScopedDisabler backendStartsOnce;
#endif
        createVoiceFilePlayer()->open(path);
        // Objects released with deleteLater are freed here, while leak checking is still off, and
        // not at some later point in the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList errors;
    auto player = createVoiceFilePlayer();
    player->setOnError([&](const QString &text) { errors.append(text); });
    player->setOnEnded([] {});
    player->open(path);
    player->play();
    // Gives queued signals a chance to arrive without waiting for real playback, which may never
    // start on a machine without sound.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    player->pause();
    player->dispose();
    // The list may well be empty; what is checked is that a reported error carries the user text
    // and no backend message.
    for (const QString &error : errors)
        EXPECT_EQ(error, kVoicePlayFailedText);

    // Gone while the file is still loading.
    auto second = createVoiceFilePlayer();
    // The suffix marks texts from this second player, so they cannot be confused with those the
    // first one left in the same list.
    second->setOnError([&](const QString &text) { errors.append(text + QStringLiteral(" (late)")); });
    second->open(path);
    second->play();
    // Destroys the player with its load possibly still under way. The event rounds below would
    // deliver a callback that was still connected.
    second.reset();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString &error : errors)
        EXPECT_FALSE(error.endsWith(QStringLiteral("(late)")));
}

} // namespace
} // namespace orvane::media
