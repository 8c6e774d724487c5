// The own profile's display and failure rules: the nationality row, the birthday picker's start,
// the date text, and the texts a failed save or upload shows.
#include "phone/profile/profile_rules.h"

#include "core/transport/core_exception.h"
#include "core/transport/errors.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The value is trimmed and then looked up among the known spellings, so " 中国 " and "中国" give the
// same row, and "UK" and "gb" share one title. A value outside the list, such as 日本, is shown
// without a flag.
TEST(ProfileRules, TheRegionRowShowsKnownValuesAndSpellingsWithTheirFlagAndAnythingElseUnchanged)
{
    const struct
    {
        // An empty string and nullopt both have to read as "other", because choosing that entry
        // saves an empty region.
        std::optional<QString> region;
        QString shown;
    } cases[] = {
        {QStringLiteral("UK"), QStringLiteral("🇬🇧 英国")},
        {QStringLiteral("gb"), QStringLiteral("🇬🇧 英国")},
        {QStringLiteral(" 中国 "), QStringLiteral("🇨🇳 中国")},
        {QStringLiteral("俄国"), QStringLiteral("🇷🇺 俄罗斯")},
        {QStringLiteral("USA"), QStringLiteral("🇺🇸 美国")},
        {QStringLiteral("fr"), QStringLiteral("🇫🇷 法国")},
        {QStringLiteral("other"), QStringLiteral("🌐 其它")},
        {QStringLiteral("其他"), QStringLiteral("🌐 其它")},
        {QString(), QStringLiteral("🌐 其它")},
        {std::nullopt, QStringLiteral("🌐 其它")},
        {QStringLiteral("日本"), QStringLiteral("日本")},
        // The spellings are exact: a mixed-case one is somebody's own text.
        {QStringLiteral("Uk"), QStringLiteral("Uk")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nationalityLabel(c.region), c.shown) << c.region.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(ProfileRules, TheNationSheetOffersSixChoicesAndOnlyOtherStoresNothing)
{
    const QList<Nation> &nations = profileNations();
    // Stops the test here on a wrong size, since first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(nations.size(), 6);
    EXPECT_EQ(nations.first().key, QStringLiteral("profileNationalityCN"));
    EXPECT_EQ(nationTitle(nations.last()), QStringLiteral("🌐 其它"));
    EXPECT_FALSE(nations.last().value);
    // Runs over the first five entries and leaves out the last, which has no value. For the others
    // the stored value is the label itself.
    for (qsizetype i = 0; i + 1 < nations.size(); ++i)
        EXPECT_EQ(nations[i].value, nations[i].label);
}

TEST(ProfileRules, TheBirthdayPickerOpensInsideItsRange)
{
    // Today is passed in, so the upper limit and the fallback do not move with the real clock.
    const QDate today(2026, 12, 17);
    const struct
    {
        std::optional<QString> stored;
        QDate start;
    } cases[] = {
        {QStringLiteral("1899-12-31"), QDate(1900, 1, 1)},
        {QStringLiteral("2030-05-01"), today},
        {QStringLiteral("1990-03-05"), QDate(1990, 3, 5)},
        // Fewer than ten characters, none, or not three numbers: eighteen years back.
        {QStringLiteral("2000-1-1"), QDate(2008, 1, 1)},
        {std::nullopt, QDate(2008, 1, 1)},
        {QStringLiteral("1990/03/05"), QDate(2008, 1, 1)},
        {QStringLiteral("1990-03-xx"), QDate(2008, 1, 1)},
        // Days and months past their end roll on, as a calendar constructor does.
        {QStringLiteral("2001-02-30"), QDate(2001, 3, 2)},
        {QStringLiteral("2001-13-01"), QDate(2002, 1, 1)},
    };
    // A date before 1900 is raised to 1900-01-01 and one after today is lowered to today. The
    // fallback is 1 January of the year eighteen back, 2026 - 18 = 2008, and not today's day and
    // month. For the roll-over, February 2001 has 28 days, so day 30 becomes 2 March, and month 13
    // becomes January 2002.
    for (const auto &c : cases)
        EXPECT_EQ(profileBirthdayStart(c.stored, today), c.start) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(ProfileRules, DatesAndOtherRowsReadAsStored)
{
    EXPECT_EQ(profileYmd(QDate(1990, 3, 5)), QStringLiteral("1990-03-05"));
    // The year is padded to four digits like the month and day to two, so the text keeps its ten
    // characters. The birthday picker needs that length to read a date back.
    EXPECT_EQ(profileYmd(QDate(987, 11, 20)), QStringLiteral("0987-11-20"));
    EXPECT_EQ(profileBlank(QStringLiteral("  ")), QStringLiteral("未设置"));
    EXPECT_EQ(profileBlank(QStringLiteral(" 杭州 ")), QStringLiteral("杭州"));
    EXPECT_EQ(profileGenderLabel(1), QStringLiteral("男"));
    EXPECT_EQ(profileGenderLabel(2), QStringLiteral("女"));
    EXPECT_EQ(profileGenderLabel(3), QStringLiteral("保密"));
    // A missing gender reads the same as the stored value 3, so the row is never blank.
    EXPECT_EQ(profileGenderLabel(std::nullopt), QStringLiteral("保密"));
    // The key joins the account and a time in microseconds, so uploads started at different times
    // get different keys.
    EXPECT_EQ(profileAvatarTaskKey(QStringLiteral("ov7"), 1700000000123456), QStringLiteral("avatar-ov7-1700000000123456"));
}

// Takes the failure by value under its own type, so the pointer holds that exact class and the
// rules can tell a CoreException from a StateError when they rethrow it.
std::exception_ptr rulesFailureOf(auto failure) { return std::make_exception_ptr(failure); }

// A server message, trimmed, wins over the status. Only an empty message falls back to the text
// for the status, with 0 read as no network. A StateError gets the general text, and its own
// message is not shown.
TEST(ProfileRules, AFailedSaveSaysTheServerMessageRedactedElseByStatus)
{
    const QString secret = QString(40, QLatin1Char('a'));
    const struct
    {
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {rulesFailureOf(CoreException(400, QStringLiteral(" 昵称含有敏感词 "))), QStringLiteral("昵称含有敏感词")},
        {rulesFailureOf(CoreException(400, QStringLiteral("bad token=") + secret)), QStringLiteral("bad token=***")},
        {rulesFailureOf(CoreException(0, QString())), QStringLiteral("网络不可用，请稍后重试")},
        {rulesFailureOf(CoreException(401, QString())), QStringLiteral("登录已失效，请重新登录")},
        {rulesFailureOf(CoreException(413, QString())), QStringLiteral("图片不能超过 200KB")},
        {rulesFailureOf(CoreException(422, QString())), QStringLiteral("头像格式或尺寸不符")},
        {rulesFailureOf(CoreException(500, QString())), QStringLiteral("操作失败，请重试")},
        {rulesFailureOf(StateError(QStringLiteral("读不到图片"))), QStringLiteral("操作失败，请重试")},
    };
    for (const auto &c : cases) {
        const QString text = profileFriendly(c.failure);
        EXPECT_FALSE(text.contains(secret));
        // For masked rows the test asks only that the secret is absent, and leaves the exact
        // wording around the mask open.
        if (!c.text.contains(QLatin1String("***")))
            EXPECT_EQ(text, c.text);
    }
}

// Timeouts, socket failures and a CoreException with a transport cause all read as network
// trouble, whatever their message. A 403 shows the server's message if it has one and otherwise
// asks for another try. A 502 asks to try later even though it carries a message, so gateway texts
// do not reach the user.
TEST(ProfileRules, AFailedUploadIsJudgedByItsKindAndNeverShowsASecret)
{
    // An easily recognised run of 40 letters, so a plain contains() can show whether it reached
    // the text.
    const QString secret = QString(40, QLatin1Char('b'));
    const struct
    {
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {rulesFailureOf(TransportFailure(TransportFailure::Kind::Socket, QStringLiteral("reset"))),
         QStringLiteral("网络不可用，请检查后重试")},
        {rulesFailureOf(TimeoutException(QStringLiteral("上传超时"))), QStringLiteral("网络不可用，请检查后重试")},
        {rulesFailureOf(CoreException(CoreException::Cause::Transport, QStringLiteral("断开"))),
         QStringLiteral("网络不可用，请检查后重试")},
        {rulesFailureOf(StateError(QStringLiteral("存储拒绝"))), QStringLiteral("上传失败，请稍后重试")},
        {rulesFailureOf(CoreException(403, QString())), QStringLiteral("上传失败，请重试")},
        {rulesFailureOf(CoreException(403, QStringLiteral("头像违规"))), QStringLiteral("头像违规")},
        {rulesFailureOf(CoreException(502, QStringLiteral("网关错误"))), QStringLiteral("上传失败，请稍后重试")},
        {rulesFailureOf(CoreException(302, QString())), QStringLiteral("上传失败，请稍后重试")},
        {rulesFailureOf(CoreException(302, QStringLiteral("key ") + secret)), QStringLiteral("key ***")},
    };
    for (const auto &c : cases) {
        const QString text = profileFriendlyUpload(c.failure);
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        if (!c.text.contains(QLatin1String("***")))
            EXPECT_EQ(text, c.text);
    }
}

} // namespace
} // namespace orvane::test
