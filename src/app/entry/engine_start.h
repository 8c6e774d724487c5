#pragma once

#include "core/base/brand.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class PackageInstaller;

class BootTraceRing;
class DialogMotionStore;
class LanguageStore;
class TimerSource;
struct AppServices;
struct SignInPageArgs;
class NimSdk;
class OvixApp;
class SecureStorage;
class SensitiveRuntime;
struct DskChildLaunch;
class DskLockedSingleInstance;
class DskPortHold;
class NimDatabaseKey;

// What an engine starts from. The program uses the process defaults; tests give their own
// storage, ring (with its clock and timers) and SDK.
struct EngineEnvironment
{
    std::shared_ptr<SecureStorage> storage;
    BootTraceRing *ring = nullptr;
    LanguageStore *language = nullptr;
    DialogMotionStore *dialogMotion = nullptr;
    std::function<std::unique_ptr<NimSdk>()> makeSdk;
    // The child chat window's entry: a child engine hands over to it and starts nothing else.
    std::function<void(const DskChildLaunch &)> runChild;
    // The service configuration; the built-in brand's when none (tests point it at the loopback).
    std::optional<PocConfig> config;
    // The program's single-instance lock; none in tests that start engines side by side.
    std::shared_ptr<DskLockedSingleInstance> instance;
    // The sensitive-word runtime that sign-ins start and word-list pushes refresh; the
    // process's own when none.
    SensitiveRuntime *sensitive = nullptr;
    // Where verified update packages go; the desktop's package installer when none (tests
    // record the hand-over instead of opening anything).
    std::shared_ptr<PackageInstaller> installer;
    // The window's desktop port bundle; the process's when none. Windows started side by side
    // each keep their own, or a notice raised by one would come back on the other.
    DskPortHold *ports = nullptr;
    // The IM side's local data: the database key (the process's over its storage when none)
    // and the folder of its databases (the user's application data when empty). The IM
    // sign-in tokens always live in `storage`.
    NimDatabaseKey *databaseKey = nullptr;
    QString imFolder;
    // The window maps before its home is built, showing the look of its first page until then
    // (the program's own start); otherwise the home is there when the start yields the root.
    bool windowFirst = false;

    static EngineEnvironment program();
};

// The notice of a run whose keychain gave no key (none, locked, or silent past its limit).
inline const QString kKeychainInMemoryText =
    QStringLiteral("系统钥匙串没有响应，本次运行的数据只保存在内存中，下次启动需要重新登录");

// Starts one engine from its command-line arguments (without the program name): a child chat
// window, or the main window with every process-wide object made in its fixed order, each long
// step traced and bounded. Yields the shown root of the main window, null for a child engine.
// Only a broken brand configuration fails it (StateError).
QCoro::Task<std::unique_ptr<OvixApp>> startEngine(QStringList arguments, EngineEnvironment environment);

// Completes a main window's services once its session, skin and font stores and its IM SDK are
// made: the skin and font controllers, the account stores, the read port, roaming and the
// child windows, over the window's storage and timers.
void completeEngineServices(AppServices &services, const std::shared_ptr<SecureStorage> &storage, TimerSource &timers);

// The main window's sign-in page: the desktop sign-in window, acting on the main window that
// exists by the time the page is first built.
std::function<QWidget *(const SignInPageArgs &)> engineSignInPage(std::shared_ptr<QPointer<QWidget>> mainWindow,
                                                                 std::shared_ptr<SecureStorage> storage,
                                                                 const AppServices &services,
                                                                 DskPortHold *hold = nullptr);

} // namespace orvane
