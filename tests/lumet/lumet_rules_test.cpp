/*
 * Pins down the rules that turn an update's view state into texts, banner, lock and badge, and how
 * a failing host action is reported. Small helpers supply a fixed copy and an optional update; a
 * test then changes a field or two to move the state from one rule to another. The rule functions
 * take plain values. The last test instead swaps the sink of the shared log and has to clear it
 * again.
 */
#include "core/base/debug_log.h"
#include "lumet/lumet_actions.h"
#include "lumet/lumet_copy.h"
#include "lumet/lumet_prompt_rules.h"
#include "run_task.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvane {
namespace {

// The title holds {v} twice, so a fill that replaced just the first one fails the title test. The
// labels all differ, so picking a wrong one shows.
LumetCopy testCopy()
{
    LumetCopy copy;
    copy.titleTemplate = QStringLiteral("新版本 {v}（{v}）");
    copy.sizeTemplate = QStringLiteral("大小 {size}");
    copy.badgeOptionalTemplate = QStringLiteral("有新版本 {v}");
    copy.badgeRequired = QStringLiteral("必要更新");
    copy.primaryLabel = QStringLiteral("立即更新");
    copy.refreshLabel = QStringLiteral("刷新页面");
    copy.retryLabel = QStringLiteral("重试");
    copy.fetchingLabel = QStringLiteral("正在获取更新信息…");
    return copy;
}

LumetViewState optionalState(const char *version = "1.0.10")
{
    LumetViewState state;
    state.version = QString::fromLatin1(version);
    state.urgency = UpdateUrgency::Optional;
    return state;
}

TEST(LumetCopy, TemplatesAndByteLabels)
{
    const LumetCopy copy = testCopy();
    EXPECT_EQ(copy.titleFor(QStringLiteral("1.1.0")), QStringLiteral("新版本 1.1.0（1.1.0）"));
    EXPECT_EQ(copy.badgeOptionalFor(QStringLiteral("1.0.10")), QStringLiteral("有新版本 1.0.10"));
    EXPECT_EQ(copy.sizeFor(1536), QStringLiteral("大小 1.5 KB"));
    // Units step by 1024: below that the count is in whole bytes, from KB up it has one decimal.
    // GB is the largest unit, so 3 × 1024^4 bytes give 3072.0 GB.
    const std::pair<qint64, const char *> labels[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1048576, "1.0 MB"}, {1099511627776LL * 3, "3072.0 GB"}};
    for (const auto &[bytes, label] : labels)
        EXPECT_EQ(formatBytes(bytes), QString::fromLatin1(label)) << bytes;
}

TEST(LumetViewState, EqualityAndHashCoverEveryField)
{
    const LumetViewState empty;
    EXPECT_FALSE(empty.version);
    EXPECT_EQ(empty.urgency, UpdateUrgency::None);
    EXPECT_EQ(empty.capability, InstallCapability::InApp);
    const LumetViewState base = optionalState();
    // Seven copies of one state, each then changed in a single field, so an equality or hash that
    // skips the field fails for its copy. Size 0 must differ from the size a fresh state has.
    std::vector<LumetViewState> changed(7, base);
    changed[0].version = QStringLiteral("1.0.11");
    changed[1].urgency = UpdateUrgency::Required;
    changed[2].locked = true;
    changed[3].size = 0;
    changed[4].notes = QStringLiteral("x");
    changed[5].skipped = true;
    changed[6].capability = InstallCapability::External;
    for (const LumetViewState &other : changed) {
        EXPECT_NE(other, base);
        EXPECT_NE(qHash(other), qHash(base));
    }
    EXPECT_EQ(qHash(optionalState()), qHash(base));
}

TEST(LumetRules, BannerShowsOnlyAnOpenOptionalUpdate)
{
    struct Case
    {
        const char *name;
        LumetViewState state;
        std::optional<QString> dismissed;
        bool shows;
    };
    LumetViewState required = optionalState("1.1.0");
    required.urgency = UpdateUrgency::Required;
    LumetViewState locked = optionalState();
    locked.locked = true;
    LumetViewState skipped = optionalState();
    skipped.skipped = true;
    LumetViewState unknown = optionalState();
    unknown.version.reset();
    // Dismissal is tied to a version: with 1.0.10 dismissed, 1.0.10 stays hidden but 1.0.11 shows.
    // Without a version the banner stays away even though the urgency is Optional.
    const Case cases[] = {
        {"optional", optionalState(), std::nullopt, true},
        {"dismissed", optionalState(), QStringLiteral("1.0.10"), false},
        {"dismissed older", optionalState("1.0.11"), QStringLiteral("1.0.10"), true},
        {"required", required, std::nullopt, false},
        {"locked", locked, std::nullopt, false},
        {"skipped", skipped, std::nullopt, false},
        {"unknown version", unknown, std::nullopt, false},
        {"empty", LumetViewState(), std::nullopt, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lumetBannerShows(c.state, c.dismissed), c.shows) << c.name;
}

TEST(LumetRules, MainButtonsFollowVersionAndCapability)
{
    const LumetCopy copy = testCopy();
    // One state is carried through the whole test, so later blocks build on earlier changes;
    // urgency and lock stay set to the end.
    LumetViewState state = optionalState("1.1.0");
    state.urgency = UpdateUrgency::Required;
    state.locked = true;
    EXPECT_EQ(lumetLockTitle(state, copy), QStringLiteral("新版本 1.1.0（1.1.0）"));
    EXPECT_EQ(lumetLockPrimaryLabel(state, copy), QStringLiteral("立即更新"));
    EXPECT_EQ(lumetLockAction(state), LumetPromptAction::Install);
    state.capability = InstallCapability::Reload;
    EXPECT_EQ(lumetLockPrimaryLabel(state, copy), QStringLiteral("刷新页面"));
    EXPECT_EQ(lumetLockAction(state), LumetPromptAction::Refresh);
    EXPECT_EQ(lumetBannerPrimaryLabel(state, copy), QStringLiteral("刷新页面"));
    EXPECT_EQ(lumetBannerAction(state), LumetPromptAction::Refresh);
    // A missing version outranks the capability: that is still Reload here, yet the button turns
    // to retry and the title to the fetching text.
    state.version.reset();
    EXPECT_EQ(lumetLockTitle(state, copy), QStringLiteral("正在获取更新信息…"));
    EXPECT_EQ(lumetLockPrimaryLabel(state, copy), QStringLiteral("重试"));
    EXPECT_EQ(lumetLockAction(state), LumetPromptAction::Retry);
    EXPECT_EQ(lumetActionLabel(LumetPromptAction::Retry), QStringLiteral("retry"));
}

TEST(LumetRules, BadgeLooks)
{
    LumetTheme theme;
    theme.accent = Qt::green;
    theme.danger = Qt::red;
    const LumetCopy copy = testCopy();
    EXPECT_EQ(lumetBadgeLook(optionalState(), copy, theme),
              (LumetBadgeLook{QStringLiteral("有新版本 1.0.10"), QColor(Qt::green)}));
    LumetViewState required = optionalState("2.0.0");
    required.urgency = UpdateUrgency::Required;
    EXPECT_EQ(lumetBadgeLook(required, copy, theme), (LumetBadgeLook{QStringLiteral("必要更新"), QColor(Qt::red)}));
    LumetViewState none = optionalState();
    none.urgency = UpdateUrgency::None;
    EXPECT_FALSE(lumetBadgeLook(none, copy, theme));
    EXPECT_FALSE(lumetBadgeLook(LumetViewState(), copy, theme));
}

QCoro::Task<void> failingHostAction()
{
    throw std::runtime_error("no browser");
    // Not reached, but it makes this function a coroutine, so the exception is raised inside the
    // task and not by the call itself.
    co_return;
}

TEST(LumetActions, AFailedHostActionIsReportedNotThrown)
{
    QStringList lines;
    DebugLog::instance().setSink([&lines](const QString &line) { lines << line; });
    EXPECT_FALSE(test::runTask(runHostAction(failingHostAction, QStringLiteral("install"))));
    EXPECT_TRUE(test::runTask(runHostAction([]() -> QCoro::Task<void> { co_return; }, QStringLiteral("skip"))));
    // An empty action counts as success and, as the single logged line below shows, logs nothing.
    EXPECT_TRUE(test::runTask(runHostAction({}, QStringLiteral("refresh"))));
    // The sink refers to the local list, so it must be gone before the list is. Clearing it ahead
    // of the ASSERT also covers the early return there.
    DebugLog::instance().setSink({});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), QStringLiteral("while running host action install: no browser"));
}

} // namespace
} // namespace orvane
