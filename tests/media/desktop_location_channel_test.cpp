/*
 * Takes locating requests through the desktop channel and locateCurrentPosition and checks the
 * location or error text a user gets. Most tests give the channel a factory of canned sources, so
 * no positioning service is needed; the replay tests use Qt's NMEA plugin with a sample file. The
 * NMEA file and the system url opener are process-wide settings, so a test that sets one clears it
 * again before it ends.
 */
#include "media/location/desktop_location_channel.h"
#include "media/location/location_services.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::media {
namespace {

// A position source that answers each request with what the test put in it.
class CannedPositionSource final : public PositionSource
{
public:
    // The limit is written through a pointer because the channel owns the source and the test
    // can't reach it. The target has to outlive the source.
    explicit CannedPositionSource(PositionReading reading, std::chrono::milliseconds *askedLimit)
        : reading_(std::move(reading)), askedLimit_(askedLimit)
    {
    }
    QCoro::Task<PositionReading> requestOne(std::chrono::milliseconds limit) override
    {
        *askedLimit_ = limit;
        // A copy goes out, so the canned reading stays whole for a further request.
        PositionReading out = reading_;
        co_return out;
    }

private:
    PositionReading reading_;
    std::chrono::milliseconds *askedLimit_;
};

// Its two members record what the channel did: how many sources it asked for and which time limit
// it passed on.
class DesktopLocationChannelTest : public ::testing::Test
{
protected:
    // The factory keeps the reading by value but writes to fixture members, so the channel must
    // not outlive the test. A source is built, and counted, only when the channel asks for one.
    DesktopLocationChannel channelAnswering(PositionReading reading)
    {
        return DesktopLocationChannel([this, reading] {
            ++sourcesMade;
            return std::make_unique<CannedPositionSource>(reading, &askedLimit);
        });
    }

    int sourcesMade = 0;
    std::chrono::milliseconds askedLimit{0};
};

TEST_F(DesktopLocationChannelTest, SourceErrorsReachTheUserThroughTheWholeRoad)
{
    struct Case
    {
        PositionError error;
        LocateErrorKind kind;
        QString message;
    };
    // Missing permission and a switched-off system setting are the same kind, denied, and differ
    // only in the text. Comparing kinds alone would not tell them apart.
    const Case cases[] = {
        {PositionError::access, LocateErrorKind::denied, QStringLiteral("未获得定位权限，请在系统设置中开启定位")},
        {PositionError::closed, LocateErrorKind::denied, QStringLiteral("系统定位开关未打开，请在系统设置中开启定位")},
        {PositionError::updateTimeout, LocateErrorKind::timeout, QStringLiteral("定位超时，请稍后重试")},
        {PositionError::unknownSource, LocateErrorKind::unavailable,
         QStringLiteral("定位服务不可用，请在系统设置中开启定位")},
    };
    for (const Case &c : cases) {
        DesktopLocationChannel channel = channelAnswering(PositionReading{std::nullopt, c.error});
        try {
            test::runTask(locateCurrentPosition(channel));
            // Records the failure and carries on, so one wrong row does not hide the rest.
            ADD_FAILURE() << "located despite error " << int(c.error);
        } catch (const LocateException &failure) {
            EXPECT_EQ(failure.kind(), c.kind) << int(c.error);
            EXPECT_EQ(failure.message(), c.message) << int(c.error);
        }
    }
    // Qt is asked to give up no later than the locating bound.
    EXPECT_EQ(askedLimit, std::chrono::milliseconds(kLocateLimit));
}

TEST_F(DesktopLocationChannelTest, NoSourceIsUnsupported)
{
    // A factory may return null, and that has to end as "unsupported", not as a crash or the
    // "unavailable" of a failing source.
    DesktopLocationChannel channel([] { return std::unique_ptr<PositionSource>(); });
    try {
        test::runTask(locateCurrentPosition(channel));
        ADD_FAILURE() << "located without a source";
    } catch (const LocateException &failure) {
        EXPECT_EQ(failure.kind(), LocateErrorKind::unsupported);
        EXPECT_EQ(failure.message(), QStringLiteral("当前平台不支持定位"));
    }
}

TEST_F(DesktopLocationChannelTest, AFixIsMyPositionWithItsAccuracyMark)
{
    // The limit of 100 belongs to the precise side: 100.0 is precise and 100.5 approximate. A fix
    // without an accuracy gets no mark instead of a guessed one.
    const std::pair<std::optional<double>, std::optional<QString>> cases[] = {
        {4.5, QStringLiteral("precise")},
        {100.0, QStringLiteral("precise")},
        {100.5, QStringLiteral("approximate")},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[accuracy, mark] : cases) {
        DesktopLocationChannel channel = channelAnswering(PositionReading{PositionFix{31.2304, 121.4737, accuracy}});
        const ChatLocation location = test::runTask(locateCurrentPosition(channel));
        EXPECT_DOUBLE_EQ(location.lat, 31.2304);
        EXPECT_DOUBLE_EQ(location.lng, 121.4737);
        EXPECT_EQ(location.title, QStringLiteral("我的位置"));
        EXPECT_EQ(location.address, std::nullopt);
        EXPECT_EQ(location.accuracy, mark) << accuracy.value_or(-1);
    }
    // Four requests made four sources, one for each channel in the loop.
    EXPECT_EQ(sourcesMade, 4);
}

TEST_F(DesktopLocationChannelTest, OnlyLocatingIsImplemented)
{
    DesktopLocationChannel channel = channelAnswering(PositionReading{PositionFix{1, 2, std::nullopt}});
    for (const QString &method : {QStringLiteral("openUrl"), QStringLiteral("openAppSettings"), QStringLiteral("other")})
        EXPECT_THROW(test::runTask(channel.invoke(method, {{QStringLiteral("url"), QStringLiteral("https://a.test/")}})),
                     HostChannelMissing)
            << method.toStdString();
    // The refused methods were turned away before any source was made.
    EXPECT_EQ(sourcesMade, 0);

    // So a map link falls through to the system handler.
    QStringList opened;
    // The replacement opener refers to a local list, so it has to be removed before this test
    // returns.
    setSystemUrlOpenForTests([&opened](const QString &url) {
        opened.append(url);
        return true;
    });
    EXPECT_TRUE(test::runTask(openLocationUrl(channel, QStringLiteral("https://maps.test/?q=1"))));
    setSystemUrlOpenForTests({});
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://maps.test/?q=1")});
}

TEST(PositionNmeaOption, TheStartOptionComesBeforeTheEnvironment)
{
    struct Case
    {
        QStringList arguments;
        QString environment;
        std::optional<QString> file;
    };
    // The start option wins over the environment, whose value is trimmed. An option with nothing
    // after the equals sign counts as not given, so the environment is used. Without the equals
    // sign it names no file, and an empty environment value gives none either.
    const Case cases[] = {
        {{QStringLiteral("--position-nmea=/a.nmea")}, QStringLiteral("/b.nmea"), QStringLiteral("/a.nmea")},
        {{QStringLiteral("--layout=phone")}, QStringLiteral(" /b.nmea "), QStringLiteral("/b.nmea")},
        {{QStringLiteral("--position-nmea=")}, QStringLiteral("/b.nmea"), QStringLiteral("/b.nmea")},
        {{QStringLiteral("--position-nmea")}, QString(), std::nullopt},
        {{}, QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(positionNmeaFileFrom(c.arguments, c.environment), c.file) << c.arguments.join(' ').toStdString();
}

// The build has to define ORVANE_SOURCE_ROOT as a string literal, because it is joined to the path
// at compile time.
const QString kSamplePositionFile = QStringLiteral(ORVANE_SOURCE_ROOT "/scripts/sample-position.nmea");

// The sample scripts/run replays, through Qt's own NMEA plugin and the program's channel.
TEST(NmeaPositionReplay, TheSampleGivesAPreciseShanghaiPosition)
{
    if (!createQtPositionSource(kSamplePositionFile))
        GTEST_SKIP() << "Qt's nmea position plugin is not installed (libqt6positioning6-plugins)";
    setPositionNmeaFile(kSamplePositionFile);
    DesktopLocationChannel channel(systemPositionSources());
    ChatLocation location;
    // EXPECT_NO_THROW lets the test go on after an exception, so the setting is cleared on the
    // next line in either case. The location is declared outside because the assignment happens
    // inside the macro.
    EXPECT_NO_THROW(location = test::runTask(locateCurrentPosition(channel), std::chrono::seconds(20)));
    setPositionNmeaFile(std::nullopt);
    EXPECT_NEAR(location.lat, 31.2304, 1e-6);
    EXPECT_NEAR(location.lng, 121.4737, 1e-6);
    EXPECT_EQ(location.title, QStringLiteral("我的位置"));
    EXPECT_EQ(location.accuracy, QStringLiteral("precise"));
}

TEST(NmeaPositionReplay, AMissingFileFailsWithoutAPosition)
{
    // The probe uses the sample, not the missing file, so a skip means the plugin is absent and
    // not that the path is wrong.
    if (!createQtPositionSource(kSamplePositionFile))
        GTEST_SKIP() << "Qt's nmea position plugin is not installed (libqt6positioning6-plugins)";
    setPositionNmeaFile(QStringLiteral("/nonexistent/position.nmea"));
    DesktopLocationChannel channel(systemPositionSources());
    // The error must arrive as a LocateException; another type, or running out of the 20 seconds
    // in some other way, fails the test.
    EXPECT_THROW(test::runTask(locateCurrentPosition(channel), std::chrono::seconds(20)), LocateException);
    setPositionNmeaFile(std::nullopt);
}

} // namespace
} // namespace orvane::media
