#pragma once

#include "core/base/time_source.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace orvane {

// One configured IM address as a WebSocket URL: "host:port" means wss://host:port/im; a
// ws:// or wss:// URL is kept as it is. None for anything else.
std::optional<QUrl> imLinkUrlOf(const QString &text);

// The first usable entry of a discovery answer {"link": [...]}; none when there is none.
std::optional<QUrl> imLinkUrlFromDiscovery(const QByteArray &body);

// Where the IM service's WebSocket is: the brand's "nimLinkUrl" when it names one, else the
// first usable address that discovery through "nimLbsUrl" (an http or https GET) answers.
// None when neither gives one; discovery has `limit` for each of its steps.
QCoro::Task<std::optional<QUrl>> resolveImLinkUrl(QString nimLinkUrl, QString nimLbsUrl, QNetworkAccessManager &client,
                                                  TimerSource &timers,
                                                  std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace orvane
