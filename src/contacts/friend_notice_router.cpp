/*
 * Keeps one tapped notice between the tap and the screen that opens it: note() checks the payload,
 * stores it and signals, and take() hands it over once.
 */
#include "contacts/friend_notice_router.h"

#include <QVariantMap>

namespace orvane {

FriendNoticeRouter &FriendNoticeRouter::instance()
{
    static FriendNoticeRouter *router = new FriendNoticeRouter;
    return *router;
}

void FriendNoticeRouter::note(const QVariant &payload)
{
    if (payload.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = payload.toMap();
    const QVariant kind = map.value(QStringLiteral("kind"));
    // The type is tested first because toString() would also turn a number into text.
    if (kind.typeId() != QMetaType::QString || kind.toString().isEmpty())
        return;
    FriendNoticeOpen open{kind.toString(), std::nullopt};
    const QVariant accid = map.value(QStringLiteral("accid"));
    if (accid.typeId() == QMetaType::QString && !accid.toString().trimmed().isEmpty())
        open.accid = accid.toString().trimmed();
    // Stored before the signal, so a directly connected slot can already call take().
    pending_ = std::move(open);
    Q_EMIT changed();
}

std::optional<FriendNoticeOpen> FriendNoticeRouter::take()
{
    std::optional<FriendNoticeOpen> out = std::move(pending_);
    // A moved-from optional still holds a value; without the reset hasNotice() would stay true.
    pending_.reset();
    return out;
}

} // namespace orvane

#include "moc_friend_notice_router.cpp"
