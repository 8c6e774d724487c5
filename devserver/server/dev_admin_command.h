#pragma once

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// One administrator command of the running server, typed on its console or sent over its
// admin socket. The whole set:
//   release <action number>          let a held e-mail or sign-in flow skip its code (the
//                                    update release below starts with a platform, never digits)
//   ban <account> [reason]           ban an account (e-mail or accid) and sign it out
//   unban <account>
//   lock <account> <minutes> [reason]
//   unlock <account>                 end an administrator's lock and the wrong-password lock
//   notice <JSON object>             publish an operator notice to every user
//   broadcast <text>                 send every signed-in client a broadcast from the
//                                    official account
//   lexicon <word> [word...]         replace the sensitive-word list (words are separated by
//                                    blanks) and tell every signed-in client its new version
//   feedback <number> <status> [note] answer a feedback: pending, accepted, fixed or rejected
//   upgrade <number> approve|reject [note]
//                                    decide a team's paid upgrade request
//   teamlock <team id> ban | freeze <minutes> | lift
//                                    ban a team, freeze it for a while, or lift either: a
//                                    locked team is read and left, never changed or spoken in
//   package <name> <file>            keep a copy of a local file as the update package
//                                    served at /updates/<name>
//   testrelease [version]            build a small Debian package and announce it as the
//                                    windows/beta release (default: the client's next patch)
//   release <platform> <channel> <JSON object>
//                                    announce the manifest as the release every client of the
//                                    platform (ios, android, windows, web) and channel (beta,
//                                    stable) is offered; kept as it is, broken or not
//   unrelease <platform> <channel>   take that release back
//   help
struct DevAdminCommand
{
    enum class Kind {
        Help, Release, Ban, Unban, Lock, Unlock, Notice, Feedback, Upgrade, Broadcast, Lexicon, Package, TestRelease,
        UpdateRelease, UpdateUnrelease, TeamLock
    };
    Kind kind = Kind::Help;
    qint64 actionId = 0;  // release
    QString account;      // ban, unban, lock, unlock: an e-mail address or an accid
    qint64 minutes = 0;   // lock, teamlock freeze
    QString reason;       // ban, lock: the rest of the line, trimmed; may be empty
    QString notice;       // notice: the rest of the line, a JSON object
    qint64 feedbackId = 0; // feedback
    QString status;       // feedback: the word as typed, lower-case
    QString note;         // feedback, upgrade: the rest of the line, trimmed; may be empty
    qint64 upgradeId = 0; // upgrade: the request's number
    bool approve = false; // upgrade: approve, else reject
    QString text;         // broadcast: the rest of the line, trimmed
    QStringList words;    // lexicon: the words in the order given, each once
    QString packageName;  // package: the name under /updates/
    QString path;         // package: the local file, the rest of the line
    QString version;      // testrelease: x.y.z, or empty for the client's next patch version
    QString platform;     // release, unrelease: one the update service serves
    QString channel;      // release, unrelease: one the update service serves
    Json manifest;        // release: a JSON object with members
    QString teamId;       // teamlock
    QString teamLock;     // teamlock: "ban", "freeze" or "lift"

    bool operator==(const DevAdminCommand &) const = default;
};

// Reads one line into a command; a line that is not one answers the reason in `error`.
class DevAdminParser
{
public:
    struct Result
    {
        std::optional<DevAdminCommand> command;
        QString error;
    };
    static Result parse(const QString &line);
    static QString usage();

    // A lock lasts at most a year.
    static constexpr qint64 kMaxLockMinutes = 366 * 24 * 60;
    // Bounds of a broadcast's text and of a word list, in characters (code points).
    static constexpr qsizetype kMaxBroadcastChars = 500;
    static constexpr qsizetype kMaxLexiconWords = 1000;
    static constexpr qsizetype kMaxLexiconWordChars = 64;
};

} // namespace orvane
