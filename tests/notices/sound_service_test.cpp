/*
 * Checks when the sound service starts a sound and when it stays silent, and that the sounds it
 * names are real packaged audio. The fixture gives the service a backend that only writes asset
 * names to a list, a manual clock and a foreground flag, so each test sets the moment and the
 * state, makes a call, and compares both the returned bool and the list. The repeat gap is kept by
 * the service from call to call, so tests move the clock forward wherever a silence must have
 * another cause. The asset checks at the end use no service and read the wave headers directly.
 */
#include "manual_time.h"
#include "notices/sound_service.h"

#include <QFile>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace orvane {
namespace {

// The service takes ownership of the backend, so the names go to a list the fixture owns and can
// still read. That list must outlive the backend.
class RecordingSoundBackend final : public SoundBackend
{
public:
    explicit RecordingSoundBackend(QStringList &played) : played_(played) {}
    void play(const QString &asset) override { played_.append(asset); }

private:
    QStringList &played_;
};

// The sound service over a backend that only records, on manual time, with the foreground
// state set by the test: nothing is ever played aloud.
class SoundServiceTest : public ::testing::Test
{
protected:
    // The foreground callback reads the field at each call, so a test changes the state by plain
    // assignment after the service is built.
    SoundServiceTest()
    {
        SoundServiceDeps deps;
        deps.backend = std::make_unique<RecordingSoundBackend>(played);
        deps.clock = &time;
        deps.foreground = [this] { return foreground; };
        sounds = std::make_unique<SoundService>(std::move(deps));
    }

    test::ManualTime time;
    QStringList played;
    bool foreground = true;
    // Declared last so that it is destroyed first, while the clock and the list it uses still
    // exist.
    std::unique_ptr<SoundService> sounds;
};

TEST_F(SoundServiceTest, TheBackgroundSilencesOnlyTheCallsThatAskForIt)
{
    struct Case
    {
        bool foreground;
        bool audibleInBackground;
        bool plays;
    };
    const std::vector<Case> cases = {
        {true, false, true},
        {true, true, true},
        {false, false, false},
        {false, true, true},
    };
    for (const Case &c : cases) {
        played.clear();
        foreground = c.foreground;
        time.advance(std::chrono::seconds(5)); // clear of the repeat gap
        EXPECT_EQ(sounds->playFriendRequest(c.audibleInBackground), c.plays)
            << "foreground " << c.foreground << ", audible in background " << c.audibleInBackground;
        EXPECT_EQ(played, c.plays ? QStringList{SoundService::kFriendRequestAsset} : QStringList{});
    }
}

// The gap ends at exactly 2.0 s: a ring at 0 plays, one at 1.9 s is dropped and one at 2.0 s
// plays.
TEST_F(SoundServiceTest, ASecondRingWithinTwoSecondsIsDropped)
{
    EXPECT_TRUE(sounds->playFriendRequest());
    time.advance(std::chrono::milliseconds(1900));
    EXPECT_FALSE(sounds->playFriendRequest());
    time.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(sounds->playFriendRequest()) << "2.0 s after the first start";
    EXPECT_EQ(played.size(), 2);

    // The gap counts from the last sound started, not from the dropped call.
    time.advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(sounds->playFriendRequest());
    // This call comes at 4.0 s, 2.0 s after the last ring that played but only 1.0 s after the
    // dropped one, so it would be silent if dropped calls restarted the gap.
    time.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(sounds->playFriendRequest());
}

// Had the refused call been noted as a start, the one 0.5 s later would fall inside the gap and be
// dropped.
TEST_F(SoundServiceTest, ACallRefusedInTheBackgroundDoesNotHoldTheNextOneBack)
{
    foreground = false;
    EXPECT_FALSE(sounds->playFriendRequest());
    foreground = true;
    time.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(sounds->playFriendRequest());
    EXPECT_EQ(played.size(), 1);
}

TEST_F(SoundServiceTest, MessageSoundsFollowTheConversationsSwitchesAndTheRepeatGap)
{
    struct Case
    {
        const char *name;
        bool muted;
        // As the rows show, the first value is the sound switch and the second the banner switch.
        // The banner alone does not silence a message; muting does, whatever the two switches say.
        ChatAlertPrefs prefs;
        bool foreground;
        bool plays;
    };
    const std::vector<Case> cases = {
        {"in front, sound on", false, {true, true}, true, true},
        {"sound off", false, {false, true}, true, false},
        {"muted, sound on", true, {true, true}, true, false},
        {"muted, banner off", true, {true, false}, true, false},
        {"banner off alone", false, {true, false}, true, true},
        {"hidden", false, {true, true}, false, false},
    };
    for (const Case &c : cases) {
        played.clear();
        foreground = c.foreground;
        // Moves past the gap left by an earlier row, so a silent row is silent because of its own
        // settings.
        time.advance(std::chrono::seconds(5));
        EXPECT_EQ(sounds->playMessage(c.muted, false, c.prefs), c.plays) << c.name;
        EXPECT_EQ(played, c.plays ? QStringList{SoundService::kMessageAsset} : QStringList{}) << c.name;
    }

    // 1.9 s apart: one sound; 2.0 s apart: two.
    played.clear();
    foreground = true;
    time.advance(std::chrono::seconds(5));
    EXPECT_TRUE(sounds->playMessage(false, false, {}));
    time.advance(std::chrono::milliseconds(1900));
    EXPECT_FALSE(sounds->playMessage(false, false, {}));
    time.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(sounds->playMessage(false, false, {}));
    EXPECT_EQ(played, (QStringList{SoundService::kMessageAsset, SoundService::kMessageAsset}));
}

// Each sound keeps its own gap: a message and a friend request at the same moment both play,
// and in the background only the request that asks to be heard there does.
TEST_F(SoundServiceTest, TheTwoSoundsAreThrottledApart)
{
    // No time passes between these two calls, so a gap shared by both sounds would drop the
    // second.
    EXPECT_TRUE(sounds->playMessage(false, false, {}));
    EXPECT_TRUE(sounds->playFriendRequest());
    EXPECT_EQ(played, (QStringList{SoundService::kMessageAsset, SoundService::kFriendRequestAsset}));

    played.clear();
    foreground = false;
    time.advance(std::chrono::seconds(5));
    EXPECT_FALSE(sounds->playMessage(false, false, {}));
    EXPECT_TRUE(sounds->playFriendRequest(true));
    EXPECT_FALSE(sounds->playFriendRequest(true, ChatAlertPrefs{false, true})) << "its sound switch off";
    EXPECT_EQ(played, QStringList{SoundService::kFriendRequestAsset});
}

// Called through the base reference, the way a caller that knows only the port would reach it.
TEST(SilentSoundService, NeverPlays)
{
    SilentSoundService silent;
    SoundServicePort &port = silent;
    EXPECT_FALSE(port.playMessage(false, false, {}));
    EXPECT_FALSE(port.playFriendRequest(true));
}

// The program's player loads the asset from this address: it must be the packaged sound, a
// short 16-bit PCM wave any audio output takes.
void expectShortPcmWave(const QString &asset)
{
    // Names the asset in a failure, since the caller runs this helper for several. An ASSERT here
    // ends only the helper, and the next asset is still checked.
    SCOPED_TRACE(qPrintable(asset));
    const QUrl url(soundAssetUrl(asset));
    ASSERT_EQ(url.scheme(), QStringLiteral("qrc"));
    // QFile opens packaged resources by a path starting with a colon, so the qrc scheme is swapped
    // for it: qrc:/a.wav is read as :/a.wav.
    QFile file(QLatin1Char(':') + url.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    const QByteArray bytes = file.readAll();
    // The plain wave header is 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the data
    // chunk's head. The reads at fixed offsets below rely on this check.
    ASSERT_GE(bytes.size(), 44);
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("RIFF"));
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    const auto u16 = [&bytes](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    EXPECT_EQ(u16(20), 1) << "PCM";
    EXPECT_EQ(u16(22), 1) << "mono";
    EXPECT_EQ(u16(34), 16) << "bits per sample";
    // The data chunk has to follow the format chunk directly; with another chunk between them, the
    // length at offset 40 would be something else.
    ASSERT_EQ(bytes.mid(36, 4), QByteArray("data"));
    // Data bytes divided by the byte rate. At 44100 Hz, mono and 16 bits the rate is 88200 bytes a
    // second, so 44100 bytes would last 0.5 s.
    const double seconds = double(u32(40)) / u32(28);
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 1.0);
    // The stated length must end exactly at the end of the file, so a cut-off file or trailing
    // bytes fail.
    EXPECT_EQ(qsizetype(u32(40)), bytes.size() - 44);
}

TEST(SoundAssets, EachSoundIsAShortPcmWave)
{
    for (const QString &asset : {SoundService::kFriendRequestAsset, SoundService::kMessageAsset})
        expectShortPcmWave(asset);
}

} // namespace
} // namespace orvane
