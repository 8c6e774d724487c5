#pragma once

#include "imsdk/nim_login.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

namespace orvane {

class NimLoginService;

// The device series of IM clients: the newest sign-in of a series pushes the older clients
// of that series off.
inline constexpr int kNimSeriesDesktop = 5; // Windows, macOS and iPad
inline constexpr int kNimSeriesMobile = 8;  // Android and iOS
inline constexpr int kNimSeriesWeb = 16;

// The series a client's operating-system text and login type point to; none when they
// name no known series.
std::optional<int> seriesFromClientHints(const std::optional<NimLoginClient> &client);

// Whether the listed client is another client of the given series.
bool shouldKickAsSameSeries(const NimLoginClient &client, const QString &currentClientId, int series);

// Signs out the account's other clients of this client's series (customClientType, else the
// series of this client's own record). Answers how many were signed out; failures are
// logged and never stop the walk. Never fails.
QCoro::Task<int> kickSameSeriesClients(QPointer<NimLoginService> login, std::optional<int> customClientType);

} // namespace orvane
