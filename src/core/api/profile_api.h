#pragma once

#include "core/records/profile_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// The own profile, user cards, limits, the push switch and stickers.
class ProfileApi
{
public:
    virtual ~ProfileApi() = default;

    virtual QCoro::Task<ProfileInfo> getProfile(QString token) = 0;
    // Sends only the members that are given, so nothing can be cleared to null here.
    virtual QCoro::Task<ProfileInfo> patchProfile(QString token, std::optional<QString> nickname,
                                                  std::optional<QString> signature, std::optional<int> gender,
                                                  std::optional<QString> birthday, std::optional<QString> region,
                                                  std::optional<QString> area) = 0;
    // The avatar address the server kept.
    virtual QCoro::Task<QString> setAvatarUrl(QString url, QString token) = 0;
    // sourceTeamId: the team in whose member list the card was opened; empty outside a team.
    virtual QCoro::Task<UserCard> userCard(QString accid, QString token, QString sourceTeamId) = 0;
    virtual QCoro::Task<MyLimits> myLimits(QString token) = 0;
    // need: pushes to the phone while the desktop client is online.
    virtual QCoro::Task<void> setPushDesktopOnline(QString token, bool need) = 0;
    virtual QCoro::Task<QList<StickerItem>> stickersList(QString token) = 0;
    // Fails with "登记失败" when the server's answer is not a usable sticker.
    virtual QCoro::Task<StickerItem> stickerAdd(QString token, QString url) = 0;
    virtual QCoro::Task<void> stickerDelete(QString token, qint64 stickerId) = 0;
};

} // namespace orvane
