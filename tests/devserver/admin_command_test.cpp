#include "devserver/server/dev_admin_command.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

DevAdminCommand adminCmd(DevAdminCommand::Kind kind, qint64 actionId = 0, const char *account = "", qint64 minutes = 0,
                         const char *reason = "")
{
    return DevAdminCommand{kind, actionId, QString::fromUtf8(account), minutes, QString::fromUtf8(reason)};
}

DevAdminCommand noticeCmd(const char *json)
{
    DevAdminCommand command;
    command.kind = DevAdminCommand::Kind::Notice;
    command.notice = QString::fromUtf8(json);
    return command;
}

DevAdminCommand feedbackCmd(qint64 id, const char *status, const char *note)
{
    DevAdminCommand command;
    command.kind = DevAdminCommand::Kind::Feedback;
    command.feedbackId = id;
    command.status = QString::fromUtf8(status);
    command.note = QString::fromUtf8(note);
    return command;
}

DevAdminCommand upgradeCmd(qint64 id, bool approve, const char *note)
{
    DevAdminCommand command;
    command.kind = DevAdminCommand::Kind::Upgrade;
    command.upgradeId = id;
    command.approve = approve;
    command.note = QString::fromUtf8(note);
    return command;
}

TEST(DevAdminParserTest, ReadsEachCommandAndRefusesMalformedLines)
{
    using Kind = DevAdminCommand::Kind;
    struct Case
    {
        const char *line;
        std::optional<DevAdminCommand> command; // none: refused with a reason
    };
    const Case cases[] = {
        {"help", adminCmd(Kind::Help)},
        {"  HELP  ", adminCmd(Kind::Help)},
        {"release 123456789", adminCmd(Kind::Release, 123456789)},
        {"release 000042", adminCmd(Kind::Release, 42)}, // as the client pads short numbers
        {"release\t77\n", adminCmd(Kind::Release, 77)},
        {"release", std::nullopt},
        {"release 0", std::nullopt},
        {"release -5", std::nullopt},
        {"release 12a", std::nullopt},
        {"release 1 2", std::nullopt},
        {"release 99999999999999999999", std::nullopt}, // past 64 bits
        {"ban a@example.com", adminCmd(Kind::Ban, 0, "a@example.com")},
        {"ban ov123  spam and  abuse ", adminCmd(Kind::Ban, 0, "ov123", 0, "spam and  abuse")},
        {"ban ban 广告 太多", adminCmd(Kind::Ban, 0, "ban", 0, "广告 太多")},
        {"ban", std::nullopt},
        {"unban a@example.com", adminCmd(Kind::Unban, 0, "a@example.com")},
        {"unban a@example.com now", std::nullopt},
        {"lock a@example.com 30", adminCmd(Kind::Lock, 0, "a@example.com", 30)},
        {"lock a@example.com 30 too many reports", adminCmd(Kind::Lock, 0, "a@example.com", 30, "too many reports")},
        {"lock a@example.com", std::nullopt},
        {"lock a@example.com 0", std::nullopt},
        {"lock a@example.com soon", std::nullopt},
        {"lock a@example.com 527041", std::nullopt}, // more than a year
        {"unlock ov1", adminCmd(Kind::Unlock, 0, "ov1")},
        {"unlock", std::nullopt},
        {"notice {\"title\": \"维护 通知\"} ", noticeCmd("{\"title\": \"维护 通知\"}")},
        {"notice", std::nullopt},
        {"feedback 12 Fixed 已在 1.1 修复", feedbackCmd(12, "fixed", "已在 1.1 修复")},
        {"feedback 12 rejected", feedbackCmd(12, "rejected", "")},
        {"feedback 12", std::nullopt},
        {"feedback x fixed", std::nullopt},
        {"upgrade 7 approve", upgradeCmd(7, true, "")},
        {"upgrade 007 REJECT  金额 不对 ", upgradeCmd(7, false, "金额 不对")},
        {"upgrade 7", std::nullopt},
        {"upgrade 7 maybe", std::nullopt},
        {"upgrade x approve", std::nullopt},
        {"upgrade 0 reject", std::nullopt},
        {"upgrade approve 7", std::nullopt},
        {"", std::nullopt},
        {"drop table accounts", std::nullopt},
        {"help me", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const DevAdminParser::Result result = DevAdminParser::parse(QString::fromUtf8(c.line));
        EXPECT_EQ(result.command, c.command);
        EXPECT_EQ(result.error.isEmpty(), c.command.has_value());
    }
}

} // namespace
} // namespace orvane::test
