#pragma once

#include "core/base/time_source.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>

namespace orvane {

inline constexpr qint64 kPublicDownloadMaxBytes = 104857600; // 100 MiB

// Whether a download may follow a redirect to this address.
using RedirectCheck = std::function<bool(const QUrl &)>;

// The default redirect rule: https to one of the brand's web hosts or a sub-domain of one.
bool publicRedirectAllowed(const QUrl &target);

struct PublicDownloadOptions
{
    TimerSource *timers = nullptr; // the system timers when none
    RedirectCheck redirectAllowed; // publicRedirectAllowed when empty
    qint64 maxBytes = kPublicDownloadMaxBytes;
};

// Reads a public address into memory on a client of its own, closed by force at the end.
// Fails with CoreException: 413 "文件过大" as soon as the body passes the cap (100 MiB); the reply's
// status and "读取文件失败" for a status outside 200 to 299 (a redirect that may not be
// followed included); status 0 with the failure's own text for anything else (an address
// that does not parse or is not http(s), a time-out, a transport failure).
QCoro::Task<QByteArray> readPublicBytes(QString url, PublicDownloadOptions options = {});

} // namespace orvane
