/*
 * Reads one typed line into a command, or into the reason it was refused, without touching any
 * server state. The line is split at blanks, its first word picks a branch, and that branch checks
 * the word count and the values before it fills the fields it needs. Free text such as a reason, a
 * note or a JSON object is cut from the original line instead of being joined from the words, so
 * its inner blanks survive. Some values are passed on unchecked, so whoever runs the command still
 * has to judge them.
 */
#include "devserver/server/dev_admin_command.h"

#include "core/base/json_in.h"
#include "devserver/server/dev_update_packages.h"
#include "devserver/server/dev_update_targets.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace orvane {

namespace {

using AdminResult = DevAdminParser::Result;

AdminResult adminFailure(const QString &error) { return {std::nullopt, error}; }

// Digits only, as the client shows the number (leading zeros pad short numbers).
std::optional<qint64> adminNumber(const QString &text, qint64 max)
{
    // Nineteen digits are enough for the largest qint64, 9223372036854775807. The pattern also
    // refuses signs, which toLongLong would accept.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // `ok` is false for nineteen-digit values beyond the type, such as 9999999999999999999. Zero
    // passes, so callers that need a positive number check for it themselves, and "007" reads as
    // 7.
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

// Printable characters only: a control or format character in a pushed text would reach
// every screen unseen by the administrator who typed it.
bool adminPrintable(const QString &text)
{
    // Checked by code point, because a character outside the basic plane is two surrogates in a
    // QString and neither half is printable alone. An empty text passes, so callers test for that
    // separately.
    const QList<uint> codePoints = text.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](uint c) { return QChar::isPrint(char32_t(c)); });
}

// A word of the list: printable and without any blank (an ideographic space too), since the
// clients trim each line of the list and would read a different word; a line starting with
// "#" is a comment there.
bool adminWord(const QString &word)
{
    const QList<uint> codePoints = word.toUcs4();
    return !word.startsWith(QLatin1Char('#')) && std::all_of(codePoints.begin(), codePoints.end(), [](uint c) {
        return QChar::isPrint(char32_t(c)) && !QChar::isSpace(char32_t(c));
    });
}

// Counts code points, so an emoji outside the basic plane is 1 here although QString::size() says
// 2.
qsizetype adminChars(const QString &text) { return text.toUcs4().size(); }

// The platform and channel of an update release, as the update service serves them; the reason
// otherwise (the words typed are not repeated: they may hold control codes).
QString adminUpdateTargetError(const QString &platform, const QString &channel)
{
    if (devUpdateTarget(platform, channel))
        return QString();
    return QStringLiteral("a platform is one of %1 and a channel one of %2")
        .arg(devUpdatePlatforms().join(QStringLiteral(", ")), devUpdateChannels().join(QStringLiteral(", ")));
}

} // namespace

QString DevAdminParser::usage()
{
    return QStringLiteral("commands: release <action number> | ban <account> [reason] | unban <account> | "
                          "lock <account> <minutes> [reason] | unlock <account> | "
                          "notice {\"title\": …, \"summary\": …, \"body_text\": …, \"body_html\": …, \"images\": […]} | "
                          "feedback <number> pending|accepted|fixed|rejected [note] | "
                          "upgrade <number> approve|reject [note] | teamlock <team id> ban|freeze <minutes>|lift | "
                          "broadcast <text> | "
                          "lexicon <word> [word...] | package <name> <file> | testrelease [version] | "
                          "release <platform> <channel> <JSON object> | unrelease <platform> <channel> | help");
}

// Each branch returns, either with a complete command or with a failure, so a line that matches no
// verb falls through to the unknown-command answer at the end. Result holds a command exactly when
// `error` is empty.
DevAdminParser::Result DevAdminParser::parse(const QString &line)
{
    // The verb, the account or number, the minutes: single words; a reason is the rest.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString text = line.trimmed();
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return adminFailure(QStringLiteral("empty command; ") + usage());
    // Only the verb is lower-cased here; accounts, names and texts keep the case they were typed
    // in.
    const QString verb = words.first().toLower();
    // Gives the line without its first `count` words. For "ban ann too  loud" and 2 it drops
    // "ban", then "ann", and leaves "too  loud" with both blanks. `count` must not exceed the
    // number of words, but may equal it, which gives an empty text.
    const auto restAfter = [&](qsizetype count) {
        QString rest = text;
        for (qsizetype i = 0; i < count; ++i)
            rest = rest.mid(words.at(i).size()).trimmed(); // each word leads what is left
        return rest;
    };

    // A fresh command is already of kind Help, so the help branch returns it unchanged. "help"
    // with further words is not accepted and ends as an unknown command.
    DevAdminCommand command;
    if (verb == QLatin1String("help") && words.size() == 1)
        return {command, QString()};
    // An update release names its platform first; an action number is digits.
    const bool updateRelease = verb == QLatin1String("release")
                               && (words.size() > 2 || (words.size() == 2 && devUpdatePlatforms().contains(words.at(1))));
    if (updateRelease || verb == QLatin1String("unrelease")) {
        // An update release needs at least four words, since its JSON may contain blanks and so
        // count as many. "unrelease" takes exactly three.
        const qsizetype least = updateRelease ? 4 : 3;
        if (words.size() < least || (!updateRelease && words.size() > least))
            return adminFailure(updateRelease ? QStringLiteral("usage: release <platform> <channel> <JSON object>")
                                              : QStringLiteral("usage: unrelease <platform> <channel>"));
        const QString targetError = adminUpdateTargetError(words.at(1), words.at(2));
        if (!targetError.isEmpty())
            return adminFailure(targetError);
        command.kind = updateRelease ? DevAdminCommand::Kind::UpdateRelease : DevAdminCommand::Kind::UpdateUnrelease;
        command.platform = words.at(1);
        command.channel = words.at(2);
        if (updateRelease) {
            // Parsed from the rest of the line, because joining the split words again would change
            // blanks inside JSON strings.
            const std::optional<Json> manifest = parseJsonIn(restAfter(3));
            // An empty object is refused as well. Beyond that the members are not looked at here.
            if (!manifest || !manifest->is_object() || manifest->empty())
                return adminFailure(QStringLiteral("a release manifest is a JSON object with members, as "
                                                   "{\"version\": \"1.0.10\", \"url\": …, \"size\": …, \"sha256\": …}"));
            command.manifest = *manifest;
        }
        return {command, QString()};
    }
    if (verb == QLatin1String("release")) {
        // Longer lines were taken by the branch above, so only a bare "release" fails this test.
        if (words.size() != 2)
            return adminFailure(QStringLiteral("usage: release <action number> | release <platform> <channel> <JSON object>"));
        const auto id = adminNumber(words.at(1), std::numeric_limits<qint64>::max());
        if (!id || *id <= 0)
            return adminFailure(QStringLiteral("an action number is the digits the client shows"));
        command.kind = DevAdminCommand::Kind::Release;
        command.actionId = *id;
        return {command, QString()};
    }
    if (verb == QLatin1String("ban") || verb == QLatin1String("unban") || verb == QLatin1String("unlock")) {
        const bool ban = verb == QLatin1String("ban");
        // "ban" may carry a reason of any length, whereas a further word after "unban" or "unlock"
        // is an error. Whether the account exists is found out only when the command runs.
        if (words.size() < 2 || (!ban && words.size() != 2))
            return adminFailure(ban ? QStringLiteral("usage: ban <account> [reason]")
                                    : QStringLiteral("usage: %1 <account>").arg(verb));
        command.kind = ban ? DevAdminCommand::Kind::Ban
                           : verb == QLatin1String("unban") ? DevAdminCommand::Kind::Unban : DevAdminCommand::Kind::Unlock;
        command.account = words.at(1);
        if (ban)
            command.reason = restAfter(2);
        return {command, QString()};
    }
    if (verb == QLatin1String("lock")) {
        if (words.size() < 3)
            return adminFailure(QStringLiteral("usage: lock <account> <minutes> [reason]"));
        // The upper bound is 366 * 24 * 60 = 527040 minutes. "lock ann 90 spam links" gives 90
        // minutes and the reason "spam links".
        const auto minutes = adminNumber(words.at(2), kMaxLockMinutes);
        if (!minutes || *minutes <= 0)
            return adminFailure(QStringLiteral("minutes: a whole number from 1 to %1").arg(kMaxLockMinutes));
        command.kind = DevAdminCommand::Kind::Lock;
        command.account = words.at(1);
        command.minutes = *minutes;
        command.reason = restAfter(3);
        return {command, QString()};
    }
    if (verb == QLatin1String("notice")) {
        if (words.size() < 2)
            return adminFailure(QStringLiteral("usage: notice <JSON object>"));
        command.kind = DevAdminCommand::Kind::Notice;
        // Kept as text: unlike a release manifest, the JSON is not parsed here, so a malformed
        // notice still yields a command.
        command.notice = restAfter(1);
        return {command, QString()};
    }
    if (verb == QLatin1String("feedback")) {
        if (words.size() < 3)
            return adminFailure(QStringLiteral("usage: feedback <number> <status> [note]"));
        const auto id = adminNumber(words.at(1), std::numeric_limits<qint64>::max());
        if (!id || *id <= 0)
            return adminFailure(QStringLiteral("a feedback number is the one the server logged"));
        command.kind = DevAdminCommand::Kind::Feedback;
        command.feedbackId = *id;
        // Lower-cased but not compared with the known statuses here; an unknown word travels on
        // with the command.
        command.status = words.at(2).toLower();
        command.note = restAfter(3);
        return {command, QString()};
    }
    if (verb == QLatin1String("upgrade")) {
        // A missing decision becomes an empty string, so too few words and a wrong word end in the
        // same usage answer. That test also guarantees the three words restAfter(3) relies on.
        const QString decision = words.size() >= 3 ? words.at(2).toLower() : QString();
        if (decision != QLatin1String("approve") && decision != QLatin1String("reject"))
            return adminFailure(QStringLiteral("usage: upgrade <number> approve|reject [note]"));
        const auto id = adminNumber(words.at(1), std::numeric_limits<qint64>::max());
        if (!id || *id <= 0)
            return adminFailure(QStringLiteral("an upgrade request number is the id the request list shows"));
        command.kind = DevAdminCommand::Kind::Upgrade;
        command.upgradeId = *id;
        command.approve = decision == QLatin1String("approve");
        command.note = restAfter(3);
        return {command, QString()};
    }
    if (verb == QLatin1String("teamlock")) {
        // value() gives an empty string when there is no third word, so a short line fails the
        // `known` test instead of reading past the list.
        const QString action = words.value(2).toLower();
        const bool freeze = action == QLatin1String("freeze");
        // This has to stay strict, because DevAdmin::teamLock treats any action other than "ban"
        // and "freeze" as a lift.
        const bool known = freeze || action == QLatin1String("ban") || action == QLatin1String("lift");
        if (!known || words.size() != (freeze ? 4 : 3))
            return adminFailure(QStringLiteral("usage: teamlock <team id> ban | freeze <minutes> | lift"));
        // Only the upper length needs a test, as the split never yields an empty word.
        if (adminChars(words.at(1)) > 64 || !adminPrintable(words.at(1)))
            return adminFailure(QStringLiteral("a team id is 1 to 64 printable characters"));
        if (freeze) {
            const auto minutes = adminNumber(words.at(3), kMaxLockMinutes);
            if (!minutes || *minutes <= 0)
                return adminFailure(QStringLiteral("minutes: a whole number from 1 to %1").arg(kMaxLockMinutes));
            command.minutes = *minutes;
        }
        command.kind = DevAdminCommand::Kind::TeamLock;
        command.teamId = words.at(1);
        command.teamLock = action;
        return {command, QString()};
    }
    if (verb == QLatin1String("broadcast")) {
        const QString rest = restAfter(1);
        // A tab inside the text is refused too, as it is a control character; ordinary blanks are
        // allowed.
        if (rest.isEmpty() || adminChars(rest) > kMaxBroadcastChars || !adminPrintable(rest))
            return adminFailure(QStringLiteral("usage: broadcast <text> (1 to %1 printable characters)").arg(kMaxBroadcastChars));
        command.kind = DevAdminCommand::Kind::Broadcast;
        command.text = rest;
        return {command, QString()};
    }
    if (verb == QLatin1String("lexicon")) {
        if (words.size() < 2)
            return adminFailure(QStringLiteral("usage: lexicon <word> [word...]"));
        // The limit counts the words as typed, before repeated ones are dropped.
        if (words.size() - 1 > kMaxLexiconWords)
            return adminFailure(QStringLiteral("at most %1 words").arg(kMaxLexiconWords));
        QStringList list;
        QSet<QString> seen;
        // Starts at 1 to skip the verb, which also makes `i` the word's place as the administrator
        // counts it. One bad word refuses the whole list, so a list is never replaced in part.
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString &word = words.at(i);
            // The answer names the word by its place: echoing it could put control codes on
            // the administrator's terminal.
            if (adminChars(word) > kMaxLexiconWordChars || !adminWord(word))
                return adminFailure(QStringLiteral("word %1: 1 to %2 printable characters without blanks, not starting with #")
                                        .arg(i)
                                        .arg(kMaxLexiconWordChars));
            // Keeps the first place of a repeated word: "lexicon foo bar foo" gives foo, bar. The
            // comparison is case-sensitive, so "Foo" would be a third entry.
            if (!seen.contains(word)) {
                seen.insert(word);
                list.append(word);
            }
        }
        command.kind = DevAdminCommand::Kind::Lexicon;
        command.words = list;
        return {command, QString()};
    }
    if (verb == QLatin1String("package")) {
        if (words.size() < 3)
            return adminFailure(QStringLiteral("usage: package <name> <file>"));
        if (!DevUpdatePackages::validName(words.at(1)))
            return adminFailure(QStringLiteral("a package name is 1 to 128 letters, digits, \".\", \"_\" and \"-\", "
                                               "not \".\" or \"..\""));
        command.kind = DevAdminCommand::Kind::Package;
        command.packageName = words.at(1);
        // Taking the rest of the line lets a path contain blanks, as in "package app.deb /tmp/my
        // app.deb". Whether the file exists is not checked here.
        command.path = restAfter(2);
        return {command, QString()};
    }
    if (verb == QLatin1String("testrelease")) {
        if (words.size() > 2)
            return adminFailure(QStringLiteral("usage: testrelease [version]"));
        command.kind = DevAdminCommand::Kind::TestRelease;
        // Empty when no version was typed, which asks for the default; the x.y.z form is not
        // checked at this point.
        command.version = words.value(1);
        return {command, QString()};
    }
    // The unknown verb is repeated only when it is printable and at most 32 characters long, so
    // control codes or a very long word do not come back to the terminal.
    if (!adminPrintable(words.first()) || adminChars(words.first()) > 32)
        return adminFailure(QStringLiteral("unknown command; ") + usage());
    return adminFailure(QStringLiteral("unknown command \"%1\"; ").arg(words.first()) + usage());
}

} // namespace orvane
