#pragma once

#include "core/api/io_core_client.h"
#include "core/base/time_source.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "platform/memory_secure_storage.h"

#include "fake_server.h"
#include "manual_time.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvane::test {

// A clock that moves two seconds at every read, across all tests, so that the log never
// holds back a repeated line.
class NimSessionLogClock final : public Clock
{
public:
    Instant nowMicros() const override;
};

// Captures the debug log for the life of a test.
class NimSessionLogCapture
{
public:
    NimSessionLogCapture();
    ~NimSessionLogCapture();

    const QStringList &lines() const { return lines_; }
    bool has(const QString &part) const;
    int count(const QString &part) const;

private:
    NimSessionLogClock clock_;
    QStringList lines_;
};

// One IM service with accounts ov1 … ov3 (tokens tok-1 …), this device's stand-in SDK, an
// in-memory secure storage, the loopback product server that issues IM tokens, and the
// session under test over all of them.
class NimSessionTest : public ::testing::Test
{
protected:
    NimSessionTest();
    ~NimSessionTest() override;

    static QString appKey() { return QStringLiteral("app-key-session"); }
    static QString tokenOf(const QString &account) { return QStringLiteral("tok-") + account.mid(2); }
    static QString sessionTokenOf(const QString &account) { return QStringLiteral("sess-") + account; }

    // The product server answers the IM token request of account A with {"accid": A, token}:
    // `first` for a plain request, `refreshed` for one with refresh=1 (the account's real
    // token when not given).
    void serveTokens(std::optional<QString> first = std::nullopt, std::optional<QString> refreshed = std::nullopt);
    // The product server names another IM account than the product account.
    void serveAccount(const QString &productAccount, const QString &imAccount);
    int tokenRequests() const;

    // Signs in through the session (client type 5) and lets the follow-up work settle.
    void signIn(const QString &account, bool offline = false);
    QCoro::Task<void> startSignIn(const QString &account, bool offline = false);

    // A second client of the device series given, signed in as the account.
    StandInNimSdk &otherClient(const QString &account, std::optional<int> customClientType, ClientDevice device = {});

    std::optional<QString> storedToken(const QString &account) const;

    // A new session over the same SDK, storage and server, as in a new run of the program.
    void restartSession();

    // Lets every answer and event that is already due arrive.
    static void settle();

    NimSessionLogCapture log;
    ManualTime time;
    std::shared_ptr<ImServiceSide> service;
    StandInNimSdk sdk;
    std::shared_ptr<MemorySecureStorage> storage;
    NimDatabaseKey databaseKey;
    QTemporaryDir folder;
    FakeServer server;
    std::shared_ptr<IoCoreClient> core;
    QString sessionAppKey = appKey();
    std::shared_ptr<NimSession> session;

private:
    QMap<QString, QString> imAccounts_;
    std::optional<QString> first_;
    std::optional<QString> refreshed_;
    std::vector<std::unique_ptr<StandInNimSdk>> others_;
};

} // namespace orvane::test
