#pragma once

// The device's position and the map services a location message is shown and opened with.

#include "core/records/chat_location.h"
#include "core/transport/errors.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {
class TimerSource;
struct Brand;
} // namespace orvane

namespace orvane::media {

class HostChannel;

enum class LocateErrorKind { denied, timeout, unavailable, unsupported, unknown };

// A locating failure; its message is shown to the user unchanged.
class LocateException : public Failure
{
public:
    LocateException(LocateErrorKind kind, QString message) : Failure(std::move(message)), kind_(kind) {}
    LocateErrorKind kind() const { return kind_; }

private:
    LocateErrorKind kind_;
};

// Why a location may not be sent; the message is the user text.
struct LocationValidationError
{
    QString message;
    bool operator==(const LocationValidationError &) const = default;
};

enum class MapLaunchPlatform { apple, tencentApp, web };

inline constexpr std::chrono::seconds kLocateLimit{15};

// One position from "ovix/location" getCurrentPosition within 15 s on `timers` (the system's
// when none), validated, with its accuracy mark. Fails with LocateException only.
QCoro::Task<ChatLocation> locateCurrentPosition(HostChannel &channel, TimerSource *timers = nullptr);
QCoro::Task<ChatLocation> locateCurrentPosition();

// Asks the native side to open the system's location settings; every failure is ignored.
QCoro::Task<void> openLocationSettings(HostChannel &channel);

// Absent when valid. Lengths count UTF-16 code units.
std::optional<LocationValidationError> validateChatLocation(const std::optional<QString> &address,
                                                            const QString &title, double lat, double lng);

// Exactly six decimals: 39.9 gives "39.900000".
QString formatGeoCoord(double value);

// Whether the locale's tag names China, Hong Kong or Macao in any part; the system locale
// when none is given.
bool deviceRegionUsesChinaMaps(const std::optional<QString> &languageTag = std::nullopt);

// The pair shifted into GCJ-02 where that datum applies; unchanged elsewhere.
std::pair<double, double> wgs84ToGcj02(double lat, double lng);

// The map host names and keys: the brand's "maps" values, trimmed.
struct MapHosts
{
    QString chinaKey;
    QString chinaBase;   // the keyed static map service, with its path
    QString abroadBase;  // the public static map service, with its path
    QString tileHostPattern; // the tile host with "%1" for its number 1..4, scheme included
    QString tencentWebBase;  // the Tencent web marker host, scheme included
    QString amapWebBase;     // the AMap web marker host
    QString googleWebBase;   // the Google Maps host
    QString appleWebBase;    // the Apple Maps web host
    QString referer;         // the brand's id
    static MapHosts fromBrand(const Brand &brand);
};
// The program's brand's hosts.
const MapHosts &programMapHosts();
// A test's development server on a port of its own stands in for the brand's (none: the
// brand's again).
void setProgramMapHostsForTests(std::optional<MapHosts> hosts);

QString staticMapThumbUrl(int reloadCount, bool china, int height, int width, double lat, double lng,
                          const MapHosts &hosts = programMapHosts());
QStringList webMapMarkerUrls(bool china, const QString &title, double lat, double lng,
                             const MapHosts &hosts = programMapHosts());
QStringList mapLaunchUrls(bool china, MapLaunchPlatform platform, const QString &title, double lat, double lng,
                          const MapHosts &hosts = programMapHosts());
QString mapRefererName(const MapHosts &hosts = programMapHosts());

// How a link reaches the system's handler; true when the request was accepted.
using SystemUrlOpen = std::function<bool(const QString &url)>;
// QDesktopServices, unless a test set its own (none: back to QDesktopServices).
SystemUrlOpen systemUrlOpen();
void setSystemUrlOpenForTests(SystemUrlOpen open);

// Hands a map link to "ovix/location" openUrl, else to the system's handler. Only http and
// https links are ever opened; true when a handler took it.
QCoro::Task<bool> openLocationUrl(HostChannel &channel, QString url);
QCoro::Task<bool> openLocationUrl(QString url);

} // namespace orvane::media
