#pragma once

#include "fake_server.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "recording_url_opener.h"
#include "run_task.h"
#include "update/update_controller.h"
#include "update/update_skip_store.h"

#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

inline const QString kWindowsLatest = QStringLiteral("GET /api/update/windows/beta/latest");

// An update controller over the loopback fake service, a memory store and a recording browser.
class UpdateHostTest : public ::testing::Test
{
protected:
    void SetUp() override { controller = make(); }

    std::unique_ptr<UpdateController> make(UpdateHostPlatform platform = UpdateHostPlatform::Windows)
    {
        store = std::make_shared<IoUpdateSkipStore>(QStringLiteral("beta"), storage);
        runTask(store->hydrate());
        return std::make_unique<UpdateController>(QStringLiteral("beta"), createUpdateClient(server.baseUrl(), time),
                                                  platform, store, UpdateControllerPorts{opener, &time, {}});
    }
    // Serves the version (with a 1.5 KB package) and lets the controller find it.
    void find(const char *version, const char *notes = "")
    {
        server.on(kWindowsLatest, FakeReply::json(200, QByteArray(R"({"version":")") + version
                                                          + R"(","url":"/pkg/orvane.exe","size":1536,"notes":")"
                                                          + notes + "\"}"));
        runTask(controller->check());
    }
    QString downloadLink() const { return server.baseUrl() + QStringLiteral("/pkg/orvane.exe"); }

    ManualTime time;
    FakeServer server;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<IoUpdateSkipStore> store;
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    std::unique_ptr<UpdateController> controller;
};

} // namespace orvane::test
