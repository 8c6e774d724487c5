#include "nim_session_fixture.h"

#include "core/base/debug_log.h"
#include "core/base/json.h"
#include "im/session/nim_token_store.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "run_task.h"

#include <QCoreApplication>

namespace orvane::test {

Instant NimSessionLogClock::nowMicros() const
{
    // The static is shared by every instance and advances before it is returned, so the first read
    // gives 1'700'000'002'000'000.
    static Instant now = 1'700'000'000'000'000;
    return now += 2'000'000;
}

NimSessionLogCapture::NimSessionLogCapture()
{
    DebugLog::instance().setClock(&clock_);
    DebugLog::instance().setSink([this](const QString &line) { lines_.append(line); });
}

NimSessionLogCapture::~NimSessionLogCapture()
{
    // Both hooks point into this object, so they must be unhooked before its members go, or a
    // later log line would reach a destroyed list or clock.
    DebugLog::instance().setSink({});
    DebugLog::instance().setClock(nullptr);
}

bool NimSessionLogCapture::has(const QString &part) const { return count(part) > 0; }

int NimSessionLogCapture::count(const QString &part) const
{
    int n = 0;
    // Counts lines, not occurrences: a line holding the part twice adds 1.
    for (const QString &line : lines_)
        n += line.contains(part) ? 1 : 0;
    return n;
}

NimSessionTest::NimSessionTest()
    : service(std::make_shared<ImServiceSide>(appKey(), time, permissiveServiceRules())),
      sdk(service, time),
      storage(std::make_shared<MemorySecureStorage>()),
      databaseKey(storage),
      core(std::make_shared<IoCoreClient>(server.baseUrl()))
{
    for (const QString &account : {QStringLiteral("ov1"), QStringLiteral("ov2"), QStringLiteral("ov3")})
        service->accounts().add(account, tokenOf(account));
    serveTokens();
    restartSession();
}

void NimSessionTest::restartSession()
{
    NimSessionDeps deps;
    deps.sdk = &sdk;
    deps.tokens = createNimTokenCache(storage);
    deps.databaseKey = &databaseKey;
    // Read through the fixture field when asked, so a test can clear the key after the session is
    // built.
    deps.appKey = [this] { return sessionAppKey; };
    deps.dbRoot = [this](bool encrypted) { return nimDbRootUnder(folder.path(), encrypted); };
    deps.timers = &time;
    session = createNimSession(std::move(deps));
}

NimSessionTest::~NimSessionTest()
{
    settle();
    others_.clear();
}

void NimSessionTest::serveTokens(std::optional<QString> first, std::optional<QString> refreshed)
{
    first_ = std::move(first);
    refreshed_ = std::move(refreshed);
    server.on(QStringLiteral("GET /api/v1/auth/nim-token"), [this](const RecordedRequest &request) {
        // "Bearer sess-p1" leaves "p1"; serveAccount may map that to "ov2", otherwise the account
        // stands for itself.
        const QString bearer = QString::fromUtf8(request.header("Authorization")).mid(QStringLiteral("Bearer sess-").size());
        const QString account = imAccounts_.value(bearer, bearer);
        const bool refresh = request.query.queryItemValue(QStringLiteral("refresh")) == QStringLiteral("1");
        const QString token = (refresh ? refreshed_ : first_).value_or(tokenOf(account));
        const Json data = {{"accid", utf8(account)}, {"token", utf8(token)}};
        return FakeReply::ok(QByteArray::fromStdString(data.dump()));
    });
}

void NimSessionTest::serveAccount(const QString &productAccount, const QString &imAccount)
{
    imAccounts_.insert(productAccount, imAccount);
}

int NimSessionTest::tokenRequests() const { return server.count(QStringLiteral("GET /api/v1/auth/nim-token")); }

QCoro::Task<void> NimSessionTest::startSignIn(const QString &account, bool offline)
{
    return session->ensureLoggedIn(account, sessionTokenOf(account), core, 5, offline);
}

void NimSessionTest::signIn(const QString &account, bool offline)
{
    // A refused sign-in throws out of runTask, so tests that expect a failure use startSignIn
    // instead.
    runTask(startSignIn(account, offline));
    settle();
}

StandInNimSdk &NimSessionTest::otherClient(const QString &account, std::optional<int> customClientType,
                                           ClientDevice device)
{
    // Held by pointer, so the returned reference stays valid when the vector grows.
    others_.push_back(std::make_unique<StandInNimSdk>(service, time, std::move(device)));
    StandInNimSdk &client = *others_.back();
    NimInitOptions options;
    options.appKey = appKey();
    options.customClientType = customClientType;
    EXPECT_TRUE(runTask(client.initialize(options)).ok());
    EXPECT_TRUE(runTask(client.loginService().login(account, tokenOf(account), {})).ok());
    settle();
    return client;
}

std::optional<QString> NimSessionTest::storedToken(const QString &account) const
{
    const auto found = storage->values().constFind(nimTokenStorageKey(account));
    if (found == storage->values().cend())
        return std::nullopt;
    return *found;
}

void NimSessionTest::settle()
{
    // Several turns are needed because handling one event can post another; the manual clock is
    // not moved here.
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

} // namespace orvane::test
