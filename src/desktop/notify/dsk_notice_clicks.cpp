#include "desktop/notify/dsk_notice_clicks.h"

namespace orvane {

DskNoticeClicks::DskNoticeClicks(Handler handler, QObject *parent) : QObject(parent), handler_(std::move(handler)) {}

void DskNoticeClicks::remember(uint id, QVariantMap tap)
{
    // The service may reuse an id once its notice is gone: the newer notice wins.
    take(id);
    taps_.append({id, std::move(tap)});
    while (taps_.size() > kMaxRemembered)
        taps_.removeFirst();
}

bool DskNoticeClicks::remembers(uint id) const
{
    for (const auto &[known, tap] : taps_) {
        if (known == id)
            return true;
    }
    return false;
}

void DskNoticeClicks::onActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != kDefaultAction)
        return;
    const QVariantMap tap = take(id);
    // A copy: what the click opens may end this object.
    if (const Handler handler = handler_; !tap.isEmpty() && handler)
        handler(tap);
}

void DskNoticeClicks::onClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    take(id);
}

QVariantMap DskNoticeClicks::take(uint id)
{
    for (qsizetype i = 0; i < taps_.size(); ++i) {
        if (taps_.at(i).first == id)
            return taps_.takeAt(i).second;
    }
    return {};
}

} // namespace orvane

#include "moc_dsk_notice_clicks.cpp"
