/*
 * Tests the helpers around the IM session without a running session, SDK or server: the text of
 * log lines, the sorting of failures, the bounded wait and the single retry after an invalid
 * token. Failures are made as exception pointers and handed straight to the helper, mostly from
 * tables with one expected result per row. Where the log matters a NimSessionLogCapture records
 * it, and where time matters a ManualTime is advanced by hand. The retry test replaces the
 * credential supplier and the login with small coroutines that count their calls.
 */
#include "nim_session_fixture.h"

#include "core/async/one_shot.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "im/session/nim_result_error.h"
#include "im/session/nim_session_log.h"
#include "im/session/nim_session_login.h"
#include "im/session/nim_session_support.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "run_task.h"

#include <QCoreApplication>

namespace orvane::test {
namespace {

// The exception pointer holds the static type E, so pass the concrete failure type; a failure
// passed as its base would be sliced and no longer caught as what it was.
template<typename E>
std::exception_ptr sessionLogFailure(E failure)
{
    return std::make_exception_ptr(std::move(failure));
}

TEST(NimSessionLogLines, DescriptionsAreOneLineAndCut)
{
    // Runs of spaces, tabs and line breaks become one space, and the ends are trimmed.
    EXPECT_EQ(nimOneLine(QStringLiteral("  a \n\t b  ")), QStringLiteral("a b"));
    const QString longText(200, QLatin1Char('x'));
    // 200 characters are cut to 180 and the ellipsis is added after them, giving 181 in all.
    EXPECT_EQ(nimOneLine(longText), QString(180, QLatin1Char('x')) + QStringLiteral("…"));
    EXPECT_EQ(nimFailureLine(QStringLiteral("kick"), 500, longText),
              QStringLiteral("kick code=500 desc=") + QString(180, QLatin1Char('x')) + QStringLiteral("…"));
}

// One call of nimFailureLine: the code and description given by the caller, the failure they may
// be missing from, and the full line expected.
struct SessionLogLineCase
{
    std::optional<int> code;
    std::optional<QString> desc;
    std::exception_ptr error;
    QString line;
};

TEST(NimSessionLogLines, FailureLinesReadCodeAndDescriptionFromTheFailure)
{
    // The last row shows the precedence: a given code and description win over those in the
    // failure. Otherwise the text of a StateError is searched, so "NIM login 失败 code=416 too
    // often" yields 416 and the words after the number, while "code=7" has no words after it and
    // stays whole as the description. A CoreException prefers its own code, E_TAKEN, to the status
    // 409, and falls back to the status when it has none.
    const SessionLogLineCase cases[] = {
        {404, QStringLiteral("not\nfound"), {}, QStringLiteral("op code=404 desc=not found")},
        {404, QStringLiteral("  "), {}, QStringLiteral("op code=404 desc=unknown")},
        {std::nullopt, std::nullopt, {}, QStringLiteral("op code=unknown desc=unknown")},
        {std::nullopt, std::nullopt, sessionLogFailure(NimSdkException(102302, QStringLiteral("invalid token"))),
         QStringLiteral("op code=102302 desc=invalid token")},
        {std::nullopt, std::nullopt, sessionLogFailure(StateError(QStringLiteral("NIM login 失败 code=416 too often"))),
         QStringLiteral("op code=416 desc=too often")},
        {std::nullopt, std::nullopt, sessionLogFailure(StateError(QStringLiteral("boom\nagain"))),
         QStringLiteral("op code=unknown desc=boom again")},
        {std::nullopt, std::nullopt, sessionLogFailure(StateError(QStringLiteral("code=7"))),
         QStringLiteral("op code=7 desc=code=7")},
        {std::nullopt, std::nullopt,
         sessionLogFailure(NimResultError(403, QStringLiteral("no"), QStringLiteral("会话读取被拒"))),
         QStringLiteral("op code=403 desc=会话读取被拒")},
        {std::nullopt, std::nullopt, sessionLogFailure(CoreException(409, QStringLiteral(" taken "), Json("E_TAKEN"))),
         QStringLiteral("op code=E_TAKEN desc=taken")},
        {std::nullopt, std::nullopt, sessionLogFailure(CoreException(502, QString())), QStringLiteral("op code=502 desc=unknown")},
        {9, QStringLiteral("given"), sessionLogFailure(StateError(QStringLiteral("code=1 other"))),
         QStringLiteral("op code=9 desc=given")},
    };
    for (const SessionLogLineCase &c : cases)
        EXPECT_EQ(nimFailureLine(QStringLiteral("op"), c.code, c.desc, c.error), c.line) << c.line.toStdString();
}

TEST(NimSessionLogLines, CallLinesMarkWhatIsMissing)
{
    // The arguments run client, code, conversation, description, operation, phase, server, which
    // is not the order of the printed fields; swapping two strings would still compile.
    EXPECT_EQ(nimCallLine(std::nullopt, std::nullopt, std::nullopt, std::nullopt, kNimCallSend, kNimPhaseEnter, std::nullopt),
              QStringLiteral("nim 发送 进入 conv=- client=- server=- code=- desc=-"));
    // Whitespace is collapsed here too, but the 200 trailing characters survive: call lines are
    // not cut at 180 as failure lines are. The blank server id counts as missing and prints as
    // "-".
    const QString desc = QStringLiteral(" rate \n limited ") + QString(200, QLatin1Char('y'));
    EXPECT_EQ(nimCallLine(QStringLiteral(" c1 "), 416, QStringLiteral("ov1|1|ov2"), desc, kNimCallRecall, kNimPhaseFailure,
                          QStringLiteral("  ")),
              QStringLiteral("nim 撤回 失败 conv=ov1|1|ov2 client=c1 server=- code=416 desc=rate limited ")
                  + QString(200, QLatin1Char('y')));
}

TEST(NimSessionLogLines, LinesPassThroughRedaction)
{
    NimSessionLogCapture log;
    logNimFailure(QStringLiteral("op"), 1, QStringLiteral("token=abcdef"));
    // Must be an ASSERT: first() on an empty list is invalid, and without a logged line the check
    // below would prove nothing.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_FALSE(log.lines().first().contains(QStringLiteral("abcdef")));
}

// A failure and the answer expected from each of the three classifiers. The answers overlap: an
// invalid token is also an outage, and a signed-out SDK is both an outage and not ready.
struct SessionOutageCase
{
    const char *name;
    std::exception_ptr failure;
    bool invalidToken;
    bool outage;
    bool notReady;
};

// Decided by the SDK code a failure carries; only the SDK's own not-ready words are read.
TEST(NimSessionFailureTests, TokenOutagesAndNotReadyFailuresAreRecognisedByCode)
{
    const auto sdk = [](int code, const char *desc) {
        return sessionLogFailure(NimSdkException(code, QString::fromUtf8(desc)));
    };
    const auto refused = [](int code, const char *text) {
        return sessionLogFailure(NimResultError(code, QString(), QString::fromUtf8(text)));
    };
    const auto own = [](const char *text) { return sessionLogFailure(StateError(QString::fromUtf8(text))); };
    // The StateError rows guard against matching on text: "code=102302" in a message does not make
    // an invalid token, although nimFailureLine would read that number for the log. Not-ready is
    // the exception, since "client logout" and "SDK is uninitialized" are recognised by their
    // words even with code 1.
    const SessionOutageCase cases[] = {
        {"login refused", refused(nimcode::kInvalidToken, "登录失败"), true, true, false},
        {"sdk threw", sdk(nimcode::kInvalidToken, "x"), true, true, false},
        {"own text naming the code", own("NIM login 失败 code=102302 x"), false, false, false},
        {"own text with the words", own("Invalid Token"), false, false, false},
        {"signed out", sdk(nimcode::kNotLoggedIn, ""), false, true, true},
        {"own text 190002", own("code=190002"), false, false, false},
        {"not initialised", refused(nimcode::kNotInitialized, "x"), false, false, true},
        {"sdk words passed on", own("NIM 会话 失败 code=1 SDK is uninitialized"), false, false, true},
        {"sdk words", sdk(1, "client logout"), false, false, true},
        {"busy", sdk(nimcode::kServerError, "busy"), false, false, false},
        {"time-out", sessionLogFailure(TimeoutException(QStringLiteral("NIM login 超时"))), false, false, false},
    };
    for (const SessionOutageCase &c : cases) {
        EXPECT_EQ(isInvalidNimToken(c.failure), c.invalidToken) << c.name;
        EXPECT_EQ(isNimTokenOutage(c.failure), c.outage) << c.name;
        EXPECT_EQ(isNimNotReadyError(c.failure), c.notReady) << c.name;
    }
    // An outage is shown as one fixed text in place of the SDK's, while other failures keep their
    // own.
    EXPECT_EQ(presentNimOutage(sdk(nimcode::kNotLoggedIn, "")), kNimOutageText);
    EXPECT_EQ(presentNimOutage(own("队伍已满")), QStringLiteral("队伍已满"));
}

TEST(NimSessionFailureTests, The403NoteIsLoggedOnce)
{
    NimSessionLogCapture log;
    NimSyncStatus status;
    EXPECT_FALSE(status.conversationSync403());
    // The capture's clock keeps the log from holding back repeats, so a count of 1 must come from
    // the status object itself.
    status.note403();
    status.note403();
    status.note403();
    EXPECT_TRUE(status.conversationSync403());
    EXPECT_EQ(log.count(QStringLiteral("云信会话同步 403，已降级到核心数据源")), 1);
}

// Takes a pointer, so the gate must outlive the task, including after the bounded wait has given
// up on it.
QCoro::Task<void> sessionLogWaitFor(OneShot *gate) { co_await gate->wait(); }
// The unreachable co_return makes this a coroutine, so the exception is thrown inside the task and
// not at the call.
QCoro::Task<void> sessionLogFailNow() { throw StateError(QStringLiteral("at once")); co_return; }

TEST(NimSessionBoundedWait, AFailureAtOnceReturnsWithoutTheTimeout)
{
    ManualTime time;
    int timeouts = 0;
    // The failure is swallowed: runTask returns normally, and only the timeout callback would tell
    // a slow operation from a finished one.
    runTask(awaitAtMost(sessionLogFailNow(), [&] { ++timeouts; }, &time));
    EXPECT_EQ(timeouts, 0);
}

TEST(NimSessionBoundedWait, ASlowOperationIsLeftAfterThreeSeconds)
{
    ManualTime time;
    OneShot gate;
    auto finish = time.createTimer([&] { gate.settle(); });
    // The operation ends at 4000 ms, one second past the limit, so the wait must give up first at
    // 2999 + 1 ms.
    finish->start(std::chrono::milliseconds(4000));
    int timeouts = 0;
    Started<void> waiting(awaitAtMost(sessionLogWaitFor(&gate), [&] { ++timeouts; }, &time));

    time.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(waiting.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiting.waitDone());
    EXPECT_FALSE(waiting.error());
    EXPECT_EQ(timeouts, 1);
    time.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(gate.settled());
    // The late answer arrives on the next turn; it must come while the gate still exists.
    QCoreApplication::processEvents();
    // The operation's late end must not report a second timeout.
    EXPECT_EQ(timeouts, 1);
}

TEST(NimSessionLoginPieces, OptionsAndAuthType)
{
    EXPECT_EQ(nimLoginOptionFor(std::nullopt, true).offline, true);
    // Online leaves the option unset instead of setting it to false.
    EXPECT_FALSE(nimLoginOptionFor(std::nullopt, false).offline.has_value());
    EXPECT_EQ(nimLoginOptionFor(2, false).authType, 2);
    EXPECT_FALSE(nimLoginOption(false).authType.has_value()) << "this build uses the static token";
    // Surrounding spaces are ignored; "1" and a missing value both give no type.
    EXPECT_EQ(nimLoginAuthTypeFrom(QStringLiteral(" 2 ")), 2);
    EXPECT_FALSE(nimLoginAuthTypeFrom(QStringLiteral("1")));
    EXPECT_FALSE(nimLoginAuthTypeFrom(QString()));
}

TEST(NimSessionLoginPieces, HealingRetriesOnceAndOnlyForAnInvalidToken)
{
    // One scripted sequence of login answers with the refreshes and outcome it must lead to.
    struct Run
    {
        QList<int> codes; // what each login attempt is refused with; 0 signs in
        bool allowRefresh;
        int refreshes;
        bool succeeds;
    };
    // The second row is the bound on retrying: after one refresh, another invalid token is final.
    // The third forbids the refresh, and the fourth shows that another code does not trigger it.
    const Run runs[] = {
        {{nimcode::kInvalidToken, 0}, true, 1, true},
        {{nimcode::kInvalidToken, nimcode::kInvalidToken}, true, 1, false},
        {{nimcode::kInvalidToken}, false, 0, false},
        {{nimcode::kServerError}, true, 0, false},
        {{0}, true, 0, true},
    };
    for (const Run &run : runs) {
        int refreshes = 0;
        int attempt = 0;
        NimCredentialSupplier credentials = [&](bool refresh) -> QCoro::Task<NimLoginCredential> {
            refreshes += refresh ? 1 : 0;
            // The inner coroutine takes the token as a parameter, which is copied into its frame;
            // a capture would die with the temporary lambda.
            return [](QString token) -> QCoro::Task<NimLoginCredential> {
                co_return NimLoginCredential{QStringLiteral("ov1"), token};
            }(refresh ? QStringLiteral("fresh") : QStringLiteral("old"));
        };
        NimLoginAction login = [&](NimLoginCredential) -> QCoro::Task<void> {
            // Past the end of the list value() gives 0, a success, so a retry that should not
            // happen turns an expected failure into a sign-in and fails the row.
            const int code = run.codes.value(attempt++);
            return [](int refused) -> QCoro::Task<void> {
                if (refused != 0)
                    throw NimResultError(refused, QString(), QStringLiteral("NIM login 失败 code=%1 ").arg(refused));
                co_return;
            }(code);
        };
        bool succeeded = true;
        try {
            const NimLoginCredential used = runTask(loginWithInvalidTokenHeal(credentials, login, run.allowRefresh));
            EXPECT_EQ(used.token, run.refreshes ? QStringLiteral("fresh") : QStringLiteral("old"));
        } catch (const StateError &) {
            // The refusal thrown as NimResultError arrives here as a StateError; a failure of
            // another kind would escape and fail the test.
            succeeded = false;
        }
        EXPECT_EQ(refreshes, run.refreshes) << run.codes.first() << " then " << run.codes.value(1);
        EXPECT_EQ(succeeded, run.succeeds) << run.codes.first() << " then " << run.codes.value(1);
    }
}

} // namespace
} // namespace orvane::test
