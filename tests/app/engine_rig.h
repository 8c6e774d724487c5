#pragma once

#include "app/entry/engine_start.h"
#include "desktop/boot/boot_trace.h"
#include "fake_server.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "sensitive/sensitive_runtime.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"

#include <QTemporaryDir>
#include <memory>

namespace orvane::test {

// What an engine started by a test runs over: the loopback product server, manual time, storage
// in memory, and a sensitive-word runtime whose word list never changes (each read counted).
struct EngineRig
{
    // The environment of a main window over these pieces; the IM SDK is the test's to choose.
    EngineEnvironment environment()
    {
        EngineEnvironment made;
        made.storage = storage;
        made.ring = &ring;
        made.language = &language;
        made.dialogMotion = &dialogMotion;
        made.runChild = [](const DskChildLaunch &) {};
        made.config = PocConfig{server.baseUrl(), QStringLiteral("test-key"), QStringLiteral("beta")};
        made.sensitive = &sensitive;
        return made;
    }

    ManualTime time;
    QTemporaryDir folder;
    FakeServer server;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    BootTraceRing ring{[](const QString &) {}, time, time};
    IoLanguageStore language{storage};
    DialogMotionStore dialogMotion{storage};
    int wordListReads = 0;
    SensitiveRuntime sensitive{SensitiveFileStore(folder.filePath(QStringLiteral("sensitive"))), time,
                               [this](QUrl, QString, QString, std::chrono::milliseconds) -> QCoro::Task<SensitiveHttpResult> {
                                   ++wordListReads;
                                   co_return SensitiveHttpResult{304, {}};
                               }};
};

} // namespace orvane::test
