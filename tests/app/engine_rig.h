#pragma once

#include "app/entry/engine_start.h"
#include "app/home/ovix_home.h"
#include "app/root/ovix_app.h"
#include "contacts/person_name_book.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/host/desktop_host.h"
#include "desktop/ports/dsk_ports.h"
#include "fake_server.h"
#include "manual_time.h"
#include "network_threads.h"
#include "phone/inbox/inbox_page.h"
#include "phone/inbox/inbox_state.h"
#include "phone/shell/home_shell.h"
#include "platform/memory_secure_storage.h"
#include "sensitive/sensitive_runtime.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"
#include "ui/window/app_layout.h"

#include <QCoreApplication>
#include <QEvent>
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

    // The event loop's posted work and deferred deletes, run as the program's loop would.
    static void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Ends an engine the test started in a face: the phone list stops polling and every page
    // over the home closes before the window goes (so that the pushes waiting on them end);
    // then the face, the name book and the window ports are left as the next test expects.
    static void endEngine(std::unique_ptr<OvixApp> &root)
    {
        if (root) {
            if (auto *phone = dynamic_cast<HomeShell *>(root->home().currentPage()))
                phone->inbox()->state().end();
            while (root->pages().canPop())
                root->pages().pop();
            settle();
            root.reset();
        }
        fixCommandLineLayout(std::nullopt);
        fixDskShell(std::nullopt);
        PersonNameBook::instance().clear();
        dskLivePortHold().clear();
        waitNetworkThreadsGone();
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
