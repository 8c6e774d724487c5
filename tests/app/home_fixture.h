#pragma once

#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "app/home/ovix_home.h"
#include "app/session/session_records.h"
#include "core/async/one_shot.h"
#include "core/records/auth_records.h"
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "im/session/nim_db_key.h"
#include "imsdk/nim_sdk.h"
#include "platform/memory_secure_storage.h"
#include "sensitive/sensitive_runtime.h"

#include "fake_server.h"
#include "manual_time.h"

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
class ImServiceSide;
class StandInNimSdk;
} // namespace orvane

namespace orvane::test {

// The storage of a home test: reads of chosen keys wait until the test lets them through.
class GatedStorage final : public SecureStorage
{
public:
    GatedStorage() = default;
    ~GatedStorage() override;

    // Reads of keys ending with `suffix` wait from now on until release(suffix).
    void hold(const QString &suffix);
    void release(const QString &suffix);
    void releaseAll();
    MemorySecureStorage &inner() { return inner_; }
    // Removes fail while set (writes still land): a sign-out that cannot forget the account.
    bool failRemoves = false;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;

private:
    std::optional<OneShot> gateFor(const QString &key) const;

    MemorySecureStorage inner_;
    QHash<QString, OneShot> gates_;
};

// One main window's home over the real stores (in a memory storage), the loopback product
// server, an in-process IM service with this device's stand-in SDK (accounts ov1 … ov3), a
// sensitive-word runtime whose fetches fail, a link probe the test switches and manual time.
// Every boot-trace line is kept in `trace` (the ring keeps only the last twenty).
class HomeTest : public ::testing::Test
{
protected:
    HomeTest();
    ~HomeTest() override;

    static SessionInfo sessionOf(const QString &accid);

    // Saved as a signed-in run of the program would have left it.
    void saveSession(const SessionInfo &session);
    // One online IM sign-in of this device, so that an offline one has a cached token.
    void signInImOnce(const SessionInfo &session);

    // The security events and cloud deletes are kept in the test's storage.
    void useTestStores(HomeOptions &options);
    HomeController &startHome(HomeOptions options = {});
    OvixHome &startView(HomePages pages, HomeOptions options = {});
    // Test pages: a labelled plain widget per page, keyed "test-sign-in" and "test-live".
    static HomePages labelledPages();
    HomeController &home() { return view_ ? view_->controller() : *home_; }
    // Ends the home now, before what the test made for it.
    void stopHome();

    bool waitTrace(const QString &line);
    bool traced(const QString &line) const { return trace.contains(line); }
    qsizetype traceIndex(const QString &line) const { return trace.indexOf(line); }
    QStringList traceOf(const QString &stage) const;
    bool waitEvent(const QString &event);
    QList<AccountInfo> savedAccounts();
    std::optional<SessionInfo> loadSession();
    // Lets every answer and event that is already due arrive.
    static void settle();

    ManualTime time;
    QStringList trace;
    QStringList debug;
    BootTraceRing ring;
    FakeServer server;
    std::shared_ptr<GatedStorage> storage;
    std::shared_ptr<ImServiceSide> service;
    QTemporaryDir folder;
    AppServices services;
    std::unique_ptr<NimDatabaseKey> databaseKey;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<IoCoreClient> core;
    QStringList sensitiveBearers;
    std::unique_ptr<SensitiveRuntime> sensitive;
    QStringList linkNames{QStringLiteral("eth0")};
    // "close-windows", "held", "released", "im-login", "im-logout"
    QStringList events;

private:
    std::unique_ptr<HomeController> home_;
    std::unique_ptr<OvixHome> view_;
    QByteArray traceSwitch_;
};

} // namespace orvane::test
