// Locating through "ovix/location" and opening map links.
#include "media/location/location_services.h"

#include "core/async/deadline.h"
#include "core/base/time_source.h"
#include "media/host_channel.h"

#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>

namespace orvane::media {

namespace {

const QString kLocateDeniedText = QStringLiteral("未获得定位权限，请在系统设置中开启定位");
const QString kLocateTimeoutText = QStringLiteral("定位超时，请稍后重试");
const QString kLocateUnsupportedText = QStringLiteral("当前平台不支持定位");

// The native side's error codes and what the user is told for each.
LocateException locateFailureOf(const HostChannelException &error)
{
    const QString &code = error.code();
    if (code == QLatin1String("denied"))
        return {LocateErrorKind::denied, kLocateDeniedText};
    // Shares the denied kind with a refused permission; only the text tells the user that the
    // system switch is off.
    if (code == QLatin1String("location_off"))
        return {LocateErrorKind::denied, QStringLiteral("系统定位开关未打开，请在系统设置中开启定位")};
    if (code == QLatin1String("approximate"))
        return {LocateErrorKind::unknown, QStringLiteral("当前仅大致位置，需要精确位置请到系统设置开启")};
    if (code == QLatin1String("timeout"))
        return {LocateErrorKind::timeout, kLocateTimeoutText};
    if (code == QLatin1String("unavailable"))
        return {LocateErrorKind::unavailable, QStringLiteral("定位服务不可用，请在系统设置中开启定位")};
    if (code == QLatin1String("unsupported"))
        return {LocateErrorKind::unsupported, kLocateUnsupportedText};
    // A code not listed above shows the native side's own message, or the general text when that
    // is absent or blank.
    const QString message = error.channelMessage().value_or(QString()).trimmed();
    return {LocateErrorKind::unknown, message.isEmpty() ? QStringLiteral("定位失败，请稍后重试") : message};
}

// The reply's plain members as JSON, so that the one location reader reads them. Only
// scalars matter to it; anything else stays null and counts as absent.
Json locateReplyJson(const QVariant &reply)
{
    // A reply that is not a map becomes JSON null, which locationFromReply hands to the same
    // reader as a map.
    if (reply.typeId() != QMetaType::QVariantMap)
        return nullptr;
    Json out = Json::object();
    const QVariantMap map = reply.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant &value = it.value();
        // Indexing creates the member as null, so a value that no case below assigns keeps its key
        // with null.
        Json &member = out[utf8(it.key())];
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            member = value.toDouble();
            break;
        case QMetaType::QString:
            member = utf8(value.toString());
            break;
        case QMetaType::Bool:
            member = value.toBool();
            break;
        default:
            // The integer types are left to channelInteger, so that this switch need not list
            // them.
            if (channelInteger(value))
                member = value.toLongLong();
            break;
        }
    }
    return out;
}

// Words other than the three known ones give none, as does a reply that is not a map, because
// toMap then yields an empty one.
std::optional<QString> accuracyToken(const QVariant &reply)
{
    const QVariant value = reply.toMap().value(QStringLiteral("accuracy"));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString token = value.toString();
    if (token == QLatin1String("precise") || token == QLatin1String("approximate") || token == QLatin1String("denied"))
        return token;
    return std::nullopt;
}

ChatLocation locationFromReply(const QVariant &reply)
{
    const std::optional<QString> accuracy = accuracyToken(reply);
    // Checked before parsing, since a denied reply need not carry usable coordinates and would
    // otherwise be reported as an invalid result.
    if (accuracy == QLatin1String("denied"))
        throw LocateException(LocateErrorKind::denied, kLocateDeniedText);
    std::optional<ChatLocation> location = parseLocationMap(locateReplyJson(reply));
    if (!location)
        throw LocateException(LocateErrorKind::unknown, QStringLiteral("定位结果无效"));
    // The channel's values meet the same rules as a location about to be sent, so a latitude of 91
    // from the native side fails here with the validation text.
    if (const auto invalid = validateChatLocation(location->address, location->title, location->lat, location->lng))
        throw LocateException(LocateErrorKind::unknown, invalid->message);
    // Set after parsing, so that the checked token replaces whatever the reader stored.
    location->accuracy = accuracy;
    return *location;
}

// Only web links leave the program: a message may carry any text, and "file:",
// "javascript:" or a custom scheme must never reach a handler.
bool openableMapLink(const QString &url)
{
    // Strict parsing rejects malformed text where the tolerant mode would repair it, so what is
    // checked here is what was written. A web scheme without a host is refused as well.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !parsed.host().isEmpty();
}

SystemUrlOpen &systemUrlOpenSlot()
{
    // Process-wide like the system handler it stands for; tests put a recorder here.
    static SystemUrlOpen open;
    return open;
}

} // namespace

// Runs the channel call under a time limit, then reads the reply inside the same try block.
// Failures of the call are translated into LocateException, while those locationFromReply throws
// already have that type and pass through unchanged.
QCoro::Task<ChatLocation> locateCurrentPosition(HostChannel &channel, TimerSource *timers)
{
    try {
        // The desktop channel gives its source the same 15 s, so either limit may end first. Both
        // lead to the timeout kind with the same text.
        const QVariant reply = co_await withTimeout(channel.invoke(QStringLiteral("getCurrentPosition"), {}),
                                                    kLocateLimit, QStringLiteral("getCurrentPosition"),
                                                    timers ? *timers : systemTimers());
        co_return locationFromReply(reply);
    } catch (const LocateException &) {
        throw;
    } catch (const TimeoutException &) {
        throw LocateException(LocateErrorKind::timeout, kLocateTimeoutText);
    } catch (const HostChannelMissing &) {
        throw LocateException(LocateErrorKind::unsupported, kLocateUnsupportedText);
    } catch (const HostChannelException &error) {
        throw locateFailureOf(error);
    }
}

QCoro::Task<ChatLocation> locateCurrentPosition() { return locateCurrentPosition(desktopLocationChannel()); }

// DesktopLocationChannel has no such method, so on the desktop the call fails and is swallowed
// here.
QCoro::Task<void> openLocationSettings(HostChannel &channel)
{
    try {
        co_await channel.invoke(QStringLiteral("openAppSettings"), {});
    } catch (const std::exception &) {
        // Nothing to open is no failure: the caller's text already tells the user where to go.
    }
}

// Returns a copy, so a handler already obtained is unaffected by a later change of the slot. An
// empty function in the slot tests false and selects QDesktopServices.
SystemUrlOpen systemUrlOpen()
{
    if (const SystemUrlOpen &open = systemUrlOpenSlot())
        return open;
    return [](const QString &url) { return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)); };
}

void setSystemUrlOpenForTests(SystemUrlOpen open) { systemUrlOpenSlot() = std::move(open); }

// The link is checked before either handler sees it. The url is taken by value because it is
// needed again after the await.
QCoro::Task<bool> openLocationUrl(HostChannel &channel, QString url)
{
    if (!openableMapLink(url))
        co_return false;
    try {
        const QVariant reply = co_await channel.invoke(QStringLiteral("openUrl"), {{QStringLiteral("url"), url}});
        // Just a boolean true ends the matter; another reply, a native error or a missing handler
        // falls through to the system handler. DesktopLocationChannel has no openUrl, so desktop
        // links take that second road.
        if (reply.typeId() == QMetaType::Bool && reply.toBool())
            co_return true;
    } catch (const HostChannelMissing &) {
    } catch (const HostChannelException &) {
    }
    co_return systemUrlOpen()(url);
}

QCoro::Task<bool> openLocationUrl(QString url) { return openLocationUrl(desktopLocationChannel(), std::move(url)); }

} // namespace orvane::media
