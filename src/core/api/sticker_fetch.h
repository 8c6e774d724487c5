#pragma once

#include "core/records/profile_records.h"

#include <QList>
#include <QObject>
#include <exception>
#include <optional>

namespace orvane {

// One sticker-list request whose outcome any number of callers await.
class StickerFetch : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::optional<QList<StickerItem>> items;
    std::exception_ptr error;

    void finish()
    {
        done = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

} // namespace orvane
