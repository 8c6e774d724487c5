#pragma once

#include "e2e_fixture.h"

#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QAbstractItemModel;
class QListView;
class QWidget;

namespace orvane {
class BootTraceRing;
class MemorySecureStorage;
class NimDatabaseKey;
class NimSession;
class OvixApp;
class SensitiveRuntime;
} // namespace orvane

namespace orvane::test {

// One running copy of the program's main window, put together the way the engine builds it,
// but over memory storage, the test's clock and the development server started by the test.
struct TwoUsersEngine
{
    TwoUsersEngine();
    ~TwoUsersEngine();

    QString name; // what the screenshots are called after
    QTemporaryDir folder;
    std::shared_ptr<MemorySecureStorage> storage;
    std::unique_ptr<BootTraceRing> ring;
    std::unique_ptr<NimDatabaseKey> databaseKey;
    std::unique_ptr<SensitiveRuntime> sensitive;
    std::shared_ptr<NimSession> nim;
    std::unique_ptr<OvixApp> root;
};

// Two (or more) main windows on one development server: each signs in through its own
// sign-in window and is driven by clicks and keys, as a user would.
class TwoUsersEndToEndTest : public EndToEndTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An account made through the e-mail registration flow, with a nickname of its own.
    SessionInfo registerNamed(const QString &email, const QString &nickname);
    // A message sent through the product API, as another device of the account would.
    void sendThroughApi(const SessionInfo &from, const QString &peerAccid, const QString &text);

    std::unique_ptr<TwoUsersEngine> startMainWindow(const QString &name);
    // Types the credentials into the window's sign-in page, takes the cloud source and waits
    // for the signed-in home with its conversation list.
    void signInThroughWindow(TwoUsersEngine &engine, const QString &email, const QString &password);

    // Spins the event loop, letting the test clock follow, until the condition holds.
    bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound = std::chrono::seconds(30));

    // What the window's conversation list shows, top row first: "title|unread".
    static QStringList listRows(const TwoUsersEngine &engine);
    // The row of the list whose title is this; -1 when absent.
    static int listRowOf(const TwoUsersEngine &engine, const QString &title);
    static void clickListRow(TwoUsersEngine &engine, const QString &title);
    // The bodies the open chat's message list shows, oldest first.
    static QStringList chatBodies(const TwoUsersEngine &engine);
    static QWidget *openChat(const TwoUsersEngine &engine);
    static void typeAndSend(TwoUsersEngine &engine, const QString &text);

    // Grabs the engine's main window into the shots folder as "<step>-<engine>.png".
    void shoot(const TwoUsersEngine &engine, const QString &step);

    QString shotsFolder;
    std::unique_ptr<TwoUsersEngine> alice;
    std::unique_ptr<TwoUsersEngine> bob;
};

} // namespace orvane::test
