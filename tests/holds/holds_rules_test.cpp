/*
 * Feeds tables of failures to the rules that decide what a refused or broken session means. One
 * set of rules turns a server failure, a kick's text or a kick notice into an AccessHold, or into
 * nothing when no hold applies. The other sorts a failure into an AuthFailureKind and, at boot,
 * into a BootDecision. Failures travel as exception_ptr, so server errors, transport errors and
 * foreign exceptions pass through the same calls.
 */
#include "holds/access_hold.h"
#include "holds/auth_failure.h"
#include "core/transport/core_exception.h"
#include "core/base/core_time.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace orvane {
namespace {

// Makes a server failure without throwing it. Code and data default to none, which is how the rows
// for a bare status are written.
std::exception_ptr failed(qint64 status, const QString &message, std::optional<Json> code = std::nullopt,
                          std::optional<Json> data = std::nullopt)
{
    return std::make_exception_ptr(CoreException(status, message, std::move(code), std::move(data)));
}

TEST(AccessHold, FromExceptionTable)
{
    // The code alone decides whether there is a hold: USER_BANNED as mere message text gives none.
    // The reason is trimmed, and a blank or absent one gives way to the exception's message. A
    // lock's end is kept as an instant, so 10:00 at +08:00 equals 02:00 UTC. An end that cannot be
    // read, or is a number, costs only the end and the lock still stands. A blank account counts
    // as none.
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        std::optional<AccessHold> hold;
    } cases[] = {
        {"lock at +08:00 ends at the same instant in UTC",
         failed(403, QStringLiteral("locked"), Json("USER_LOCKED"),
                Json::parse(R"({"reason":"  风控  ","expires_at":"2026-03-01T10:00:00+08:00"})")),
         AccessHold{AccessHoldKind::Locked, QStringLiteral("风控"), utcInstant(2026, 3, 1, 2), std::nullopt}},
        {"lock whose end does not read has none",
         failed(403, QStringLiteral("账号已冻结"), Json("USER_LOCKED"), Json::parse(R"({"expires_at":"soon"})")),
         AccessHold{AccessHoldKind::Locked, QStringLiteral("账号已冻结"), std::nullopt, std::nullopt}},
        {"lock whose end is no text has none",
         failed(403, QStringLiteral("账号已冻结"), Json("USER_LOCKED"), Json::parse(R"({"expires_at":1767225600})")),
         AccessHold{AccessHoldKind::Locked, QStringLiteral("账号已冻结"), std::nullopt, std::nullopt}},
        {"ban without data takes the exception's message",
         failed(403, QStringLiteral("账号已被封禁"), Json("USER_BANNED")),
         AccessHold{AccessHoldKind::Banned, QStringLiteral("账号已被封禁"), std::nullopt, std::nullopt}},
        {"ban names its reason and account, trimmed",
         failed(403, QStringLiteral("banned"), Json("USER_BANNED"), Json::parse(R"({"reason":" spam ","accid":" u9 "})")),
         AccessHold{AccessHoldKind::Banned, QStringLiteral("spam"), std::nullopt, QStringLiteral("u9")}},
        {"a blank reason falls back to the message",
         failed(403, QStringLiteral("banned"), Json("USER_BANNED"), Json::parse(R"({"reason":"   ","accid":""})")),
         AccessHold{AccessHoldKind::Banned, QStringLiteral("banned"), std::nullopt, std::nullopt}},
        {"another code", failed(401, QStringLiteral("replaced"), Json("SESSION_REPLACED")), std::nullopt},
        {"no code", failed(500, QStringLiteral("USER_BANNED")), std::nullopt},
        {"not a server failure", std::make_exception_ptr(StateError(QStringLiteral("USER_BANNED"))), std::nullopt},
    };
    // Whole optionals are compared, so a row fails on a single wrong field as well as on a hold
    // that should not be there.
    for (const auto &c : cases)
        EXPECT_EQ(AccessHold::fromException(c.failure), c.hold) << c.name;
}

TEST(AccessHold, FromKickPayloadAndNotice)
{
    // A kick's text is read as JSON with a type, or failing that as plain words that name the ban.
    // The JSON form gives its trimmed reason.
    EXPECT_EQ(AccessHold::fromKickPayload(QStringLiteral(R"({"type":"user_banned","reason":" 违规 "})")),
              (AccessHold{AccessHoldKind::Banned, QStringLiteral("违规"), std::nullopt, std::nullopt}));
    // Plain words carry no reason of their own, so the standard ban text stands in for the raw
    // sentence.
    EXPECT_EQ(AccessHold::fromKickPayload(QStringLiteral("user_banned by admin"))->message, kBannedText);
    // Blank text and a type other than a ban both give no hold.
    EXPECT_EQ(AccessHold::fromKickPayload(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(AccessHold::fromKickPayload(QStringLiteral(R"({"type":"kick"})")), std::nullopt);
    EXPECT_EQ(AccessHold::fromKickNotice({AccessHoldKind::Kicked, kKickedElsewhereText}),
              (AccessHold{AccessHoldKind::Kicked, kKickedElsewhereText, std::nullopt, std::nullopt}));
}

// One failure with both answers expected of it; boot is the decision for a session that was not
// replaced.
struct FailureCase
{
    const char *name;
    std::exception_ptr failure;
    AuthFailureKind kind;
    BootDecision boot;
};

TEST(AuthFailure, ClassifyAndBootDecisionTable)
{
    // Status comes before wording: "Connection refused" under 401 is unauthorized, yet under 500
    // it means network. Status 0 counts as network as well, and a plain 500 or 403 as other. An
    // exception from outside is judged by its text alone. In these rows network goes with offline,
    // unauthorized with unauthorized, and other with stay.
    const FailureCase cases[] = {
        {"no reply", failed(0, QStringLiteral("core 无响应")), AuthFailureKind::network, BootDecision::offline},
        {"401", failed(401, QStringLiteral("Connection refused")), AuthFailureKind::unauthorized, BootDecision::unauthorized},
        {"500 relaying a refused connection", failed(500, QStringLiteral("upstream: Connection refused")),
         AuthFailureKind::network, BootDecision::offline},
        {"500 plain", failed(500, QStringLiteral("服务器开小差了")), AuthFailureKind::other, BootDecision::stay},
        {"403", failed(403, QStringLiteral("forbidden")), AuthFailureKind::other, BootDecision::stay},
        {"transport cause", std::make_exception_ptr(CoreException(CoreException::Cause::Transport, QStringLiteral("x"))),
         AuthFailureKind::network, BootDecision::offline},
        {"time limit", std::make_exception_ptr(TimeoutException(QStringLiteral("45 s"))), AuthFailureKind::network, BootDecision::offline},
        {"socket", std::make_exception_ptr(TransportFailure(TransportFailure::Kind::Socket, QStringLiteral("x"))),
         AuthFailureKind::network, BootDecision::offline},
        {"outside text naming a lookup failure", std::make_exception_ptr(std::runtime_error("Failed host lookup: a.example")),
         AuthFailureKind::network, BootDecision::offline},
        {"outside text", std::make_exception_ptr(std::runtime_error("bad state")), AuthFailureKind::other, BootDecision::stay},
    };
    // Looking into an exception_ptr does not use it up, so the same failure can go through all
    // three calls.
    for (const auto &c : cases) {
        EXPECT_EQ(classifyAuthFailure(c.failure), c.kind) << c.name;
        EXPECT_EQ(decideBootRefresh(c.failure, false), c.boot) << c.name;
        // A replaced session is left to the kick, whatever the failure.
        EXPECT_EQ(decideBootRefresh(c.failure, true), BootDecision::ignore) << c.name;
    }
}

} // namespace
} // namespace orvane
