/*
 * Checks the parser that turns a typed line into a DevAdminCommand for the development server.
 * Small builders make the expected command for each kind, filling the fields that kind uses and
 * leaving the rest at their defaults, so comparing whole commands also catches a field set by
 * mistake. One table covers accepted and refused lines, a second covers the size limits, and the
 * last test looks at the answer to an unknown verb.
 */
#include "core/base/json_in.h"
#include "devserver/server/dev_admin_command.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Serves the kinds that need no more than an action id, an account, minutes and a reason. The
// braces fill the first five fields in declaration order, so reordering those fields in
// DevAdminCommand would break this builder.
DevAdminCommand adminCmd(DevAdminCommand::Kind kind, qint64 actionId = 0, const char *account = "", qint64 minutes = 0,
                         const char *reason = "")
{
    return DevAdminCommand{kind, actionId, QString::fromUtf8(account), minutes, QString::fromUtf8(reason)};
}

// The JSON stays as text here, unlike an update manifest: the parser hands a notice on with its
// inner spacing untouched.
DevAdminCommand noticeCmd(const char *json)
{
    DevAdminCommand command;
    command.kind = DevAdminCommand::Kind::Notice;
    command.notice = QString::fromUtf8(json);
    return command;
}

// The status is given in lower case, as the parser stores it: "Fixed" in a line becomes "fixed".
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

DevAdminCommand broadcastCmd(const char *text)
{
    DevAdminCommand command;
    command.kind = DevAdminCommand::Kind::Broadcast;
    command.text = QString::fromUtf8(text);
    return command;
}

DevAdminCommand packageCmd(const char *name, const char *path)
{
    DevAdminCommand command;
    command.kind = DevAdminCommand::Kind::Package;
    command.packageName = QString::fromUtf8(name);
    command.path = QString::fromUtf8(path);
    return command;
}

// An empty version stands for a line that named none.
DevAdminCommand testReleaseCmd(const char *version)
{
    DevAdminCommand command;
    command.kind = DevAdminCommand::Kind::TestRelease;
    command.version = QString::fromUtf8(version);
    return command;
}

// An update release; a manifest of nullptr takes the release back.
DevAdminCommand updateReleaseCmd(const char *platform, const char *channel, const char *manifest)
{
    DevAdminCommand command;
    command.kind = manifest ? DevAdminCommand::Kind::UpdateRelease : DevAdminCommand::Kind::UpdateUnrelease;
    command.platform = QString::fromUtf8(platform);
    command.channel = QString::fromUtf8(channel);
    // The manifest is compared as parsed JSON, so differences in spacing between the typed line
    // and the expected text do not matter.
    if (manifest)
        command.manifest = parseJsonIn(manifest).value();
    return command;
}

// The words are expected in typed order with repeats removed: "b a b c" gives b, a, c.
DevAdminCommand lexiconCmd(QStringList words)
{
    DevAdminCommand command;
    command.kind = DevAdminCommand::Kind::Lexicon;
    command.words = std::move(words);
    return command;
}

// The word release starts two commands. Followed by one positive number it lifts an action, as in
// "release 42"; followed by a platform, a channel and a JSON object it publishes an update. Verbs
// match in any case, and so do the words for a feedback status or an upgrade decision, but
// platform names do not: "Windows" is refused.
TEST(DevAdminParserTest, ReadsEachCommandAndRefusesMalformedLines)
{
    using Kind = DevAdminCommand::Kind;
    struct Case
    {
        // Read as UTF-8. Some literals are split in two because a hex escape takes every hex digit
        // after it: without the split, the e of "evil" would join \xAE. The byte order mark needs
        // no split, since w is not a hex digit.
        const char *line;
        std::optional<DevAdminCommand> command; // none: refused with a reason
    };
    // Free text at the end of a line loses its outer blanks but keeps inner ones, so a reason
    // stays "spam and  abuse" and a package path may contain spaces. A package name must be a
    // plain file name: slashes, dots alone and percent signs are refused. A lock of 527041 minutes
    // is one past 366 days, 366 * 24 * 60 = 527040. A manifest must be a single non-empty object,
    // but its contents are not judged.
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
        {"broadcast 今晚  22:00 维护 ", broadcastCmd("今晚  22:00 维护")},
        {"BROADCAST hi", broadcastCmd("hi")},
        {"broadcast", std::nullopt},
        {"broadcast \t ", std::nullopt},
        {"broadcast ring\a", std::nullopt},          // control character
        {"broadcast \xE2\x80\xAE" "evil", std::nullopt}, // right-to-left override
        {"lexicon 坏词", lexiconCmd({QStringLiteral("坏词")})},
        {"lexicon  b  a b\tc ", lexiconCmd({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")})},
        {"lexicon", std::nullopt},
        {"lexicon a #b", std::nullopt},                   // a comment line in the list
        {"lexicon a\xE3\x80\x80" "b", std::nullopt},        // ideographic space inside a word
        {"lexicon \xEF\xBB\xBFword", std::nullopt},      // byte order mark
        {"package orvane_1.0.10_all.deb /tmp/my builds/o.deb ", packageCmd("orvane_1.0.10_all.deb", "/tmp/my builds/o.deb")},
        {"package a.deb", std::nullopt},
        {"package ../a.deb /tmp/a", std::nullopt},
        {"package .. /tmp/a", std::nullopt},
        {"package . /tmp/a", std::nullopt},
        {"package a%2Fb /tmp/a", std::nullopt},
        {"testrelease", testReleaseCmd("")},
        {"testrelease 1.1.0", testReleaseCmd("1.1.0")},
        {"testrelease 1.1.0 now", std::nullopt},
        {"release windows beta {\"version\": \"1.0.10\",  \"url\": \"/a b.exe\"} ",
         updateReleaseCmd("windows", "beta", R"({"version":"1.0.10","url":"/a b.exe"})")},
        {"RELEASE android stable {\"version\":\"1.0\"}", updateReleaseCmd("android", "stable", R"({"version":"1.0"})")},
        {"release web beta {\"a\":[]}", updateReleaseCmd("web", "beta", R"({"a":[]})")}, // broken, kept as it is
        {"release windows", std::nullopt},
        {"release windows beta", std::nullopt},
        {"release windows beta {}", std::nullopt},
        {"release windows beta [1]", std::nullopt},
        {"release windows beta \"1.0.10\"", std::nullopt},
        {"release windows beta {\"version\":", std::nullopt},
        {"release windows beta {\"a\":1} {\"b\":2}", std::nullopt},
        {"release linux beta {\"a\":1}", std::nullopt},
        {"release Windows beta {\"a\":1}", std::nullopt},
        {"release windows nightly {\"a\":1}", std::nullopt},
        {"release beta windows {\"a\":1}", std::nullopt},
        {"unrelease ios beta", updateReleaseCmd("ios", "beta", nullptr)},
        {"unrelease ios", std::nullopt},
        {"unrelease ios beta now", std::nullopt},
        {"unrelease ../x beta", std::nullopt},
        {"unrelease", std::nullopt},
        {"", std::nullopt},
        {"drop table accounts", std::nullopt},
        {"help me", std::nullopt},
    };
    for (const Case &c : cases) {
        // Names the line in a failure, since the checks below are shared by the whole table.
        SCOPED_TRACE(c.line);
        const DevAdminParser::Result result = DevAdminParser::parse(QString::fromUtf8(c.line));
        EXPECT_EQ(result.command, c.command);
        // A result carries either a command or an error text, so a refusal without a reason fails
        // here, as does a command that comes with one.
        EXPECT_EQ(result.error.isEmpty(), c.command.has_value());
    }
}

// The bounds of a broadcast and a word list, counted in characters (code points).
TEST(DevAdminParserTest, KeepsBroadcastsAndWordListsWithinTheirBounds)
{
    // One character that takes a single UTF-16 unit but three bytes in UTF-8, so a limit counted
    // in bytes would refuse the longest rows.
    const QString han(1, QChar(0x5B57));
    struct Case
    {
        const char *name;
        QString line;
        bool accepted;
    };
    // Makes a list of different words, for example "0 1 2" for a count of 3. They must differ
    // because repeats are dropped, and a list of equal words would never reach the limit.
    const auto words = [](qsizetype count) {
        QStringList list;
        for (qsizetype i = 0; i < count; ++i)
            list.append(QString::number(i));
        return list.join(QLatin1Char(' '));
    };
    // Each limit is tried at its exact value and one past it. The emoji row matters for the unit:
    // each one takes two UTF-16 units, so the text is twice the limit by QString::size yet has to
    // pass, as the limit counts code points.
    const Case cases[] = {
        {"longest broadcast", QStringLiteral("broadcast ") + han.repeated(DevAdminParser::kMaxBroadcastChars), true},
        {"broadcast too long", QStringLiteral("broadcast ") + han.repeated(DevAdminParser::kMaxBroadcastChars + 1), false},
        {"broadcast of astral characters", QStringLiteral("broadcast ") + QString::fromUcs4(U"😀").repeated(DevAdminParser::kMaxBroadcastChars), true},
        {"longest word", QStringLiteral("lexicon ") + han.repeated(DevAdminParser::kMaxLexiconWordChars), true},
        {"word too long", QStringLiteral("lexicon ") + han.repeated(DevAdminParser::kMaxLexiconWordChars + 1), false},
        {"most words", QStringLiteral("lexicon ") + words(DevAdminParser::kMaxLexiconWords), true},
        {"too many words", QStringLiteral("lexicon ") + words(DevAdminParser::kMaxLexiconWords + 1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DevAdminParser::Result result = DevAdminParser::parse(c.line);
        // Prints the parser's reason, which explains a row that was refused when it should have
        // passed.
        EXPECT_EQ(result.command.has_value(), c.accepted) << qPrintable(result.error);
    }
}

// The answer to an unknown verb repeats it only when it is harmless to print.
TEST(DevAdminParserTest, AnUnknownVerbIsEchoedOnlyWhenPrintable)
{
    EXPECT_TRUE(DevAdminParser::parse(QStringLiteral("frobnicate")).error.startsWith(QStringLiteral("unknown command \"frobnicate\"")));
    // The verb begins with the escape character and forms a terminal sequence that sets the window
    // title. Printed back as typed, it would act on the operator's terminal, so the answer leaves
    // the verb out altogether.
    const QString escape = DevAdminParser::parse(QStringLiteral("\x1b]0;owned\x07")).error;
    EXPECT_TRUE(escape.startsWith(QStringLiteral("unknown command;")));
    // Looks through the whole answer, not just its start, for the raw escape character.
    EXPECT_FALSE(escape.contains(QChar(0x1b)));
}

} // namespace
} // namespace orvane::test
