/*
 * Turns conversation records into the entries the desktop list shows. dskEntryFromConversation
 * builds the whole entry and takes its title, preview and time text from the helpers above it.
 * Names, the official-account test, the current time and the zone all come in through the context,
 * so nothing here reads a clock or keeps state.
 */
#include "desktop/live/dsk_list_entry.h"

#include "contacts/person_name_book.h"
#include "core/records/conversation_summary.h"
#include "core/records/person_names.h"
#include "desktop/live/dsk_peer_key.h"

#include <QDateTime>

namespace orvane {
namespace {

// Without a test in the context, or with a blank id, no account counts as official.
bool dskIsOfficial(const DskEntryContext &context, const QString &accid)
{
    return context.isOfficial && !accid.trimmed().isEmpty() && context.isOfficial(accid);
}

// Trims the name and rejects one that tells the user nothing: blank, the default person name, or
// the account id itself. The caller then goes on to its next source.
std::optional<QString> dskUsableName(const std::optional<QString> &name, const QString &accid)
{
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed == kDefaultPersonName || nameIsAccid(trimmed, accid))
        return std::nullopt;
    return trimmed;
}

} // namespace

// Teams use their own title. For a person the order is official label, remark, nickname, then the
// peer's own title, so a remark of only spaces falls through to the nickname.
QString dskPeerTitle(const PeerInfo &peer, const DskEntryContext &context)
{
    if (peer.isTeam())
        return peer.title();
    if (dskIsOfficial(context, peer.accid))
        return QStringLiteral("官方客服");
    if (context.names) {
        if (auto remark = dskUsableName(context.names->remarkOf(peer.accid), peer.accid))
            return *remark;
        if (auto nickname = dskUsableName(context.names->nicknameOf(peer.accid), peer.accid))
            return *nickname;
    }
    return peer.title();
}

QString dskConversationPreview(const ConversationSummary &row)
{
    const QString body = row.lastBody.value_or(QString()).trimmed();
    if (!body.isEmpty())
        return body;
    return row.peer.isTeam() ? QStringLiteral("群聊") : QStringLiteral("好友");
}

QString dskConversationWhen(const std::optional<Instant> &at, Instant now, const QTimeZone &zone)
{
    // A conversation without a last message time shows no time text.
    if (!at)
        return {};
    // A zone object, not Qt::LocalTime: local time asks the C library, which reads the zone
    // file again on every call (a thousand rows each reload).
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(*at / 1000, zone);
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(now / 1000, zone);
    // Calendar days are compared, not elapsed hours: at 00:10 a message from 23:50 already shows
    // its date.
    if (when.date() == today.date())
        return when.toString(QStringLiteral("HH:mm"));
    // Month and day have no leading zeros, so 5 March reads 3/5.
    return QStringLiteral("%1/%2").arg(when.date().month()).arg(when.date().day());
}

DskListEntry dskEntryFromConversation(const ConversationSummary &row, const std::optional<QString> &avatarUrl,
                                      const QList<TeamAvatarFace> &faces, const DskEntryContext &context)
{
    const bool team = row.peer.isTeam();
    DskListEntry entry;
    entry.key = winPeerKey(row);
    entry.title = dskPeerTitle(row.peer, context);
    entry.preview = dskConversationPreview(row);
    entry.timeText = dskConversationWhen(row.lastAt, context.now, context.zone);
    entry.unread = row.unread;
    entry.pinned = row.stickTop;
    entry.muted = row.muted;
    entry.isTeam = team;
    entry.peerId = team ? row.peer.teamId.value_or(QString()) : row.peer.accid;
    // An official account gets no avatar address, even when one was passed in.
    if (team || !dskIsOfficial(context, row.peer.accid))
        entry.avatarUrl = avatarUrl;
    // Member count and faces are filled for teams only; a person's entry keeps the defaults.
    if (team) {
        entry.memberCount = row.peer.memberCount;
        entry.faces = faces;
    }
    return entry;
}

} // namespace orvane
