#pragma once

#include "update/url_opener.h"

#include <QList>
#include <QUrl>

namespace orvane::test {

// Records the links it is asked to open instead of starting a browser; can be told to fail.
class RecordingUrlOpener final : public UrlOpener
{
public:
    QCoro::Task<void> open(QUrl url) override
    {
        if (fail)
            throw UrlOpenFailure(QStringLiteral("no browser"));
        opened << url;
        co_return;
    }

    QList<QUrl> opened;
    bool fail = false;
};

} // namespace orvane::test
