#include "nim_session_fixture.h"

#include "core/core_exception.h"
#include "core/errors.h"
#include "im/session/nim_pending.h"
#include "im/session/nim_session_log.h"
#include "im/session/nim_session_login.h"
#include "im/session/nim_session_support.h"
#include "imsdk/nim_failure.h"
#include "run_task.h"

namespace orvane::test {
namespace {

template<typename E>
std::exception_ptr sessionLogFailure(E failure)
{
    return std::make_exception_ptr(std::move(failure));
}

TEST(NimSessionLogLines, DescriptionsAreOneLineAndCut)
{
    EXPECT_EQ(nimOneLine(QStringLiteral("  a \n\t b  ")), QStringLiteral("a b"));
    const QString longText(200, QLatin1Char('x'));
    EXPECT_EQ(nimOneLine(longText), QString(180, QLatin1Char('x')) + QStringLiteral("…"));
    EXPECT_EQ(nimFailureLine(QStringLiteral("kick"), 500, longText),
              QStringLiteral("kick code=500 desc=") + QString(180, QLatin1Char('x')) + QStringLiteral("…"));
}

struct SessionLogLineCase
{
    std::optional<int> code;
    std::optional<QString> desc;
    std::exception_ptr error;
    QString line;
};

TEST(NimSessionLogLines, FailureLinesReadCodeAndDescriptionFromTheFailure)
{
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
    EXPECT_EQ(nimCallLine(std::nullopt, std::nullopt, std::nullopt, std::nullopt, kNimCallSend, kNimPhaseEnter, std::nullopt),
              QStringLiteral("nim 发送 进入 conv=- client=- server=- code=- desc=-"));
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
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_FALSE(log.lines().first().contains(QStringLiteral("abcdef")));
}

struct SessionOutageCase
{
    QString text;
    bool invalidToken;
    bool outage;
    bool notReady;
};

TEST(NimSessionFailureTests, TokenOutagesAndNotReadyFailuresAreRecognised)
{
    const SessionOutageCase cases[] = {
        {QStringLiteral("NIM login 失败 code=102302 x"), true, true, false},
        {QStringLiteral("Invalid Token"), true, true, false},
        {QStringLiteral("code=190002 no logined"), false, true, true},
        {QStringLiteral("code=190001 NIM SDK not initialized"), false, false, true},
        {QStringLiteral("SDK is uninitialized"), false, false, true},
        {QStringLiteral("client logout"), false, false, true},
        {QStringLiteral("code=500 busy"), false, false, false},
    };
    for (const SessionOutageCase &c : cases) {
        const std::exception_ptr failure = sessionLogFailure(StateError(c.text));
        EXPECT_EQ(isInvalidNimToken(failure), c.invalidToken) << c.text.toStdString();
        EXPECT_EQ(isNimTokenOutage(failure), c.outage) << c.text.toStdString();
        EXPECT_EQ(isNimNotReadyError(failure), c.notReady) << c.text.toStdString();
    }
    EXPECT_EQ(presentNimOutage(sessionLogFailure(StateError(QStringLiteral("code=190002")))), kNimOutageText);
    EXPECT_EQ(presentNimOutage(sessionLogFailure(StateError(QStringLiteral("队伍已满")))), QStringLiteral("队伍已满"));
}

TEST(NimSessionFailureTests, The403NoteIsLoggedOnce)
{
    NimSessionLogCapture log;
    NimSyncStatus status;
    EXPECT_FALSE(status.conversationSync403());
    status.note403();
    status.note403();
    status.note403();
    EXPECT_TRUE(status.conversationSync403());
    EXPECT_EQ(log.count(QStringLiteral("云信会话同步 403，已降级到核心数据源")), 1);
}

QCoro::Task<void> sessionLogWaitFor(NimPending *gate) { co_await gate->wait(); }
QCoro::Task<void> sessionLogFailNow() { throw StateError(QStringLiteral("at once")); co_return; }

TEST(NimSessionBoundedWait, AFailureAtOnceReturnsWithoutTheTimeout)
{
    ManualTime time;
    int timeouts = 0;
    runTask(awaitAtMost(sessionLogFailNow(), [&] { ++timeouts; }, &time));
    EXPECT_EQ(timeouts, 0);
}

TEST(NimSessionBoundedWait, ASlowOperationIsLeftAfterThreeSeconds)
{
    ManualTime time;
    NimPending gate;
    auto finish = time.createTimer([&] { gate.finish(); });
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
    EXPECT_TRUE(gate.done());
    EXPECT_EQ(timeouts, 1);
}

TEST(NimSessionLoginPieces, OptionsAndAuthType)
{
    EXPECT_EQ(nimLoginOptionFor(std::nullopt, true).offline, true);
    EXPECT_FALSE(nimLoginOptionFor(std::nullopt, false).offline.has_value());
    EXPECT_EQ(nimLoginOptionFor(2, false).authType, 2);
    EXPECT_FALSE(nimLoginOption(false).authType.has_value()) << "this build uses the static token";
    EXPECT_EQ(nimLoginAuthTypeFrom(QStringLiteral(" 2 ")), 2);
    EXPECT_FALSE(nimLoginAuthTypeFrom(QStringLiteral("1")));
    EXPECT_FALSE(nimLoginAuthTypeFrom(QString()));
}

TEST(NimSessionLoginPieces, HealingRetriesOnceAndOnlyForAnInvalidToken)
{
    struct Run
    {
        QStringList failures; // what each login attempt fails with; empty text signs in
        bool allowRefresh;
        int refreshes;
        bool succeeds;
    };
    const Run runs[] = {
        {{QStringLiteral("NIM login 失败 code=102302 invalid token"), QString()}, true, 1, true},
        {{QStringLiteral("NIM login 失败 code=102302 invalid token"), QStringLiteral("code=102302")}, true, 1, false},
        {{QStringLiteral("NIM login 失败 code=102302 invalid token")}, false, 0, false},
        {{QStringLiteral("NIM login 失败 code=500 busy")}, true, 0, false},
        {{QString()}, true, 0, true},
    };
    for (const Run &run : runs) {
        int refreshes = 0;
        int attempt = 0;
        NimCredentialSupplier credentials = [&](bool refresh) -> QCoro::Task<NimLoginCredential> {
            refreshes += refresh ? 1 : 0;
            return [](QString token) -> QCoro::Task<NimLoginCredential> {
                co_return NimLoginCredential{QStringLiteral("ov1"), token};
            }(refresh ? QStringLiteral("fresh") : QStringLiteral("old"));
        };
        NimLoginAction login = [&](NimLoginCredential) -> QCoro::Task<void> {
            const QString failure = run.failures.value(attempt++);
            return [](QString text) -> QCoro::Task<void> {
                if (!text.isEmpty())
                    throw StateError(text);
                co_return;
            }(failure);
        };
        bool succeeded = true;
        try {
            const NimLoginCredential used = runTask(loginWithInvalidTokenHeal(credentials, login, run.allowRefresh));
            EXPECT_EQ(used.token, run.refreshes ? QStringLiteral("fresh") : QStringLiteral("old"));
        } catch (const StateError &) {
            succeeded = false;
        }
        EXPECT_EQ(refreshes, run.refreshes) << run.failures.join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(succeeded, run.succeeds) << run.failures.join(QLatin1Char('/')).toStdString();
    }
}

} // namespace
} // namespace orvane::test
