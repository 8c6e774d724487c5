/*
 * Chooses a conversation's title in a fixed order: the team's title, the official service label,
 * then the person's name chain. The last message's nickname stands in only when the chain has no
 * label for the peer. The short overload supplies the process-wide name book and service identity.
 */
#include "contacts/display_title.h"

#include "contacts/official_cs_identity.h"
#include "contacts/person_chain.h"
#include "contacts/person_name_book.h"
#include "core/records/peer_info.h"
#include "core/records/person_names.h"

namespace orvane {

namespace {

bool lastCameFromPeer(const QString &sender, const QString &peer, const QString &self)
{
    // With any of the three ids unknown, the sender cannot be told apart, so the nickname is not
    // used.
    if (sender.isEmpty() || peer.isEmpty() || self.isEmpty())
        return false;
    // Testing against self as well means that in a chat with oneself the sender never counts as
    // the peer.
    return sender.compare(self, Qt::CaseInsensitive) != 0 && sender.compare(peer, Qt::CaseInsensitive) == 0;
}

} // namespace

QString displayTitleOf(const PeerInfo &peer, const std::optional<QString> &lastSenderAccid,
                       const std::optional<QString> &lastSenderNickname, const QString &selfAccid,
                       const PersonNameBook &book, const OfficialCsIdentity &official)
{
    if (peer.isTeam())
        return peer.title();
    if (official.matches(peer.accid))
        return QStringLiteral("官方客服");
    std::optional<QString> nickname = peer.nickname;
    if (!personChainLabel(peer.accid, peer.nickname, std::nullopt, std::nullopt, book)
        && lastCameFromPeer(lastSenderAccid.value_or(QString()).trimmed(), peer.accid.trimmed(),
                            selfAccid.trimmed())) {
        // An unusable nickname leaves the peer's own in place for the chain below.
        if (auto usable = usablePersonLabel(lastSenderNickname, peer.accid))
            nickname = usable;
    }
    return personChainName(peer.accid, nickname, std::nullopt, std::nullopt, book);
}

QString displayTitleOf(const PeerInfo &peer, const std::optional<QString> &lastSenderAccid,
                       const std::optional<QString> &lastSenderNickname, const QString &selfAccid)
{
    return displayTitleOf(peer, lastSenderAccid, lastSenderNickname, selfAccid, PersonNameBook::instance(),
                          OfficialCsIdentity::instance());
}

} // namespace orvane
