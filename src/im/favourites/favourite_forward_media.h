#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace orvane {

// The IM service's media storage and delivery domains (with their sub-domains): files the
// service stores for chats are served from these.
const QStringList &nimMediaDomains();

// Whether a favourite's media may be fetched and re-sent as chat media: https only, from
// the IM service's media domains, or from the brand's web hosts under "/files".
bool chatMediaUrlAllowed(const QString &url);

// The allow rule a forward applies; tests hand in one for their loopback server.
using ChatMediaUrlCheck = std::function<bool(const QString &url)>;

} // namespace orvane
