#pragma once

#include "core/transport/errors.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>

namespace orvane {

// A link the system would not (or may not) open.
class UrlOpenFailure : public Failure
{
public:
    using Failure::Failure;
};

// Hands a link to the system browser. The program never fetches or runs what it points at.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Fails with UrlOpenFailure when the system could not open it.
    virtual QCoro::Task<void> open(QUrl url) = 0;
};

// The system's browser through Qt's desktop services.
std::shared_ptr<UrlOpener> desktopUrlOpener();

// Opens an outside link: only a valid http or https address with a host ever reaches the
// opener; anything else fails with UrlOpenFailure.
QCoro::Task<void> openExternalUrl(UrlOpener &opener, QString url);
bool externalUrlAllowed(const QUrl &url);

} // namespace orvane
