/*
 * Builds the parts one engine starts from and lends them out as an EngineEnvironment, and keeps a
 * run's outside addresses under the test's control. The kit owns its stores and passes mostly
 * plain pointers, so it has to live longer than the engine. Web and file addresses opened through
 * the desktop services end up as strings in a list, and the map addresses are all derived from one
 * base.
 */
#include "engine_kit.h"

#include "core/base/brand.h"
#include "core/base/time_source.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/ports/dsk_ports.h"
#include "im/session/nim_db_key.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "platform/secure_storage.h"
#include "sensitive/sensitive_file_store.h"
#include "sensitive/sensitive_runtime.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"

#include <QDesktopServices>
#include <QDir>

namespace orvane::test {

// Members are initialised in their declared order, storage and folder first, because the later
// ones are built from them. The parameter storage_ is moved from at once, so the stores take the
// member instead.
EngineKit::EngineKit(std::shared_ptr<SecureStorage> storage_, const QString &folder_, const QString &apiBase_,
                     const QString &imLinkUrl_, const QString &appKey_)
    : storage(std::move(storage_)), folder(folder_), apiBase(apiBase_), imLinkUrl(imLinkUrl_), appKey(appKey_),
      ring(std::make_unique<BootTraceRing>()), language(std::make_unique<IoLanguageStore>(storage)),
      dialogMotion(std::make_unique<DialogMotionStore>(storage)),
      sensitive(std::make_unique<SensitiveRuntime>(SensitiveFileStore(QDir(folder).filePath(QStringLiteral("sensitive"))),
                                                   systemTimers())),
      ports(std::make_unique<DskPortHold>()), databaseKey(std::make_unique<NimDatabaseKey>(storage))
{
}

// Defaulted here because the header only forward-declares the owned types, and unique_ptr needs
// them complete to delete them.
EngineKit::~EngineKit() = default;

EngineEnvironment EngineKit::environment() const
{
    EngineEnvironment environment;
    environment.storage = storage;
    environment.ring = ring.get();
    environment.language = language.get();
    environment.dialogMotion = dialogMotion.get();
    // The link is copied into the lambda, so making an SDK does not reach back into the kit.
    environment.makeSdk = [link = imLinkUrl] { return createNimSdkFor(link, {}, systemClock(), systemTimers()); };
    // A chat window torn off into a process of its own is not part of this run.
    environment.runChild = [](const DskChildLaunch &) {};
    environment.config = PocConfig{apiBase, appKey, QStringLiteral("beta")};
    environment.sensitive = sensitive.get();
    environment.ports = ports.get();
    environment.databaseKey = databaseKey.get();
    environment.imFolder = QDir(folder).filePath(QStringLiteral("im"));
    return environment;
}

namespace {
const char *const kRecordedSchemes[] = {"http", "https", "file"};
}

OpenedUrls::OpenedUrls()
{
    // The slot is looked up by the name "open" at run time, so renaming it would still compile.
    // Handlers are per scheme for the whole process: a second instance would take over the first
    // one's.
    for (const char *scheme : kRecordedSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    for (const char *scheme : kRecordedSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void OpenedUrls::open(const QUrl &url)
{
    urls.append(url.toString());
}

media::MapHosts mapHostsOn(const QString &base)
{
    media::MapHosts hosts;
    hosts.chinaBase = base + QStringLiteral("/v3/staticmap");
    hosts.abroadBase = base + QStringLiteral("/staticmap.php");
    hosts.tileHostPattern = base;
    hosts.tencentWebBase = base;
    hosts.amapWebBase = base;
    hosts.googleWebBase = base;
    hosts.appleWebBase = base;
    hosts.referer = Brand::current().id;
    return hosts;
}

} // namespace orvane::test

#include "moc_engine_kit.cpp"
