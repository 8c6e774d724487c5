#include "chat/screens/chat_page_state.h"

#include "chat/sending/chat_media_lane.h"
#include "media/host_channel.h"
#include "media/location/location_services.h"

namespace orvane {

const QString ChatPageState::kLocateFailedText = QStringLiteral("定位失败，请稍后重试");

QCoro::Task<void> ChatPageState::pickAndSendLocation()
{
    if (!mounted() || locating_)
        co_return;
    QPointer<ChatPageState> self(this);
    locating_ = true;
    // The modal belongs to the window, not to this page: it is closed however the locating
    // ends, also when the page went meanwhile, or it would cover the window for good.
    const std::function<void()> closeLoading = hooks_.showLocating ? hooks_.showLocating() : std::function<void()>();
    std::optional<ChatLocation> located;
    media::LocateErrorKind kind = media::LocateErrorKind::unknown;
    QString failure = kLocateFailedText;
    try {
        auto locate = locator_             ? locator_()
                      : locationChannel_ ? media::locateCurrentPosition(*locationChannel_, &timers_)
                                         : media::locateCurrentPosition();
        located = co_await locate;
    } catch (const media::LocateException &error) {
        kind = error.kind();
        failure = error.message();
    } catch (...) {
        // Anything but the locator's own failure reads as the general one.
    }
    if (closeLoading)
        closeLoading();
    if (gone(self))
        co_return;
    locating_ = false;
    if (!located) {
        if (kind == media::LocateErrorKind::denied) {
            auto prompt = promptLocationSettings(failure);
            co_await prompt;
        } else {
            Q_EMIT snack(failure);
        }
        co_return;
    }
    ChatLocation place = *located;
    if (place.title.trimmed().isEmpty())
        place.title = kDefaultLocationTitle;
    // Refused before the sheet opens: the user could not fix every fault there.
    if (const auto invalid = media::validateChatLocation(place.address, place.title, place.lat, place.lng)) {
        Q_EMIT snack(invalid->message);
        co_return;
    }
    auto confirm = confirmLocation(place);
    const std::optional<ChatLocation> confirmed = co_await confirm;
    if (gone(self) || !confirmed)
        co_return;
    auto send = sendLocation(*confirmed);
    co_await send;
}

QCoro::Task<void> ChatPageState::promptLocationSettings(QString message)
{
    if (!mounted() || !hooks_.promptLocationSettings)
        co_return;
    auto prompt = hooks_.promptLocationSettings(std::move(message));
    co_await prompt;
}

QCoro::Task<std::optional<ChatLocation>> ChatPageState::confirmLocation(ChatLocation location)
{
    if (!mounted() || !hooks_.confirmLocation)
        co_return std::nullopt;
    auto confirm = hooks_.confirmLocation(std::move(location));
    const std::optional<ChatLocation> confirmed = co_await confirm;
    co_return confirmed;
}

QCoro::Task<void> ChatPageState::sendLocation(ChatLocation location, std::optional<QString> reuseId)
{
    if (refusedByWriteGate())
        co_return;
    if (const auto invalid = media::validateChatLocation(location.address, location.title, location.lat, location.lng)) {
        Q_EMIT snack(invalid->message);
        co_return;
    }
    // The lane posts it to its end, also when this page goes meanwhile.
    auto send = laneWithContext().sendLocation(std::move(location), reuseId.value_or(newClientId()));
    co_await send;
}

} // namespace orvane
