#pragma once

#include "app/entry/engine_start.h"
#include "media/location/location_services.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace orvane {
class BootTraceRing;
class DialogMotionStore;
class DskPortHold;
class IoLanguageStore;
class NimDatabaseKey;
class SecureStorage;
class SensitiveRuntime;
} // namespace orvane

namespace orvane::test {

// What one engine of the three-user run starts from besides its arguments: its own storage,
// boot ring, stores, port bundle and IM data, pointed at the development server. Everything
// else is the program's own start-up.
struct EngineKit
{
    EngineKit(std::shared_ptr<SecureStorage> storage, const QString &folder, const QString &apiBase,
              const QString &imLinkUrl, const QString &appKey);
    ~EngineKit();

    // The environment handed to `startEngine`; it points into this kit, which outlives it.
    EngineEnvironment environment() const;

    std::shared_ptr<SecureStorage> storage;
    QString folder;
    QString apiBase;
    QString imLinkUrl;
    QString appKey;
    std::unique_ptr<BootTraceRing> ring;
    std::unique_ptr<IoLanguageStore> language;
    std::unique_ptr<DialogMotionStore> dialogMotion;
    std::unique_ptr<SensitiveRuntime> sensitive;
    std::unique_ptr<DskPortHold> ports;
    std::unique_ptr<NimDatabaseKey> databaseKey;
};

// The system browser of an engine process: every address the program hands to the desktop
// services (web and file: alike) is noted here and nothing is opened, so the test can ask
// what a click tried to open.
class OpenedUrls final : public QObject
{
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;

    QStringList urls;

public Q_SLOTS:
    void open(const QUrl &url);
};

// Every map address on the given server (the development one), as the development brand has
// them on its own.
media::MapHosts mapHostsOn(const QString &base);

} // namespace orvane::test
