#pragma once

#include <QString>
#include <optional>

namespace orvane {

struct PeerInfo;
class PersonNameBook;
class OfficialCsIdentity;

// The title of a conversation: a team's title; "官方客服" for an official service account;
// else the person's chain name. A person without a name of their own is called by the
// nickname their last message carried, but only when that message came from them: a
// message the signed-in user sent carries the user's own nickname, never the peer's.
QString displayTitleOf(const PeerInfo &peer, const std::optional<QString> &lastSenderAccid,
                       const std::optional<QString> &lastSenderNickname, const QString &selfAccid,
                       const PersonNameBook &book, const OfficialCsIdentity &official);
QString displayTitleOf(const PeerInfo &peer, const std::optional<QString> &lastSenderAccid = std::nullopt,
                       const std::optional<QString> &lastSenderNickname = std::nullopt,
                       const QString &selfAccid = QString());

} // namespace orvane
