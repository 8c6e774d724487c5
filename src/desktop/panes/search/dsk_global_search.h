#pragma once

#include "desktop/live/dsk_list_entry.h"
#include "desktop/shell/dsk_boards_people.h"
#include "search/search_records.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// The group of a search hit; the name is part of the hit rows' keys.
// The fourth group, the messages that matched, comes later than the other three: the message
// search runs once the box has rested.
enum class DskSearchBucket { contact, chat, team, message };

QString dskSearchBucketName(DskSearchBucket bucket);
QString dskSearchBucketHeader(DskSearchBucket bucket);

struct DskSearchHit
{
    DskSearchBucket bucket = DskSearchBucket::chat;
    QString id; // the person's account id, the row's key, or a message's conversation key
    QString title;
    QString subtitle;
    std::optional<DskPerson> person; // contact hits only
    bool isTeam = false;
    QList<HighlightSlice> slices; // the subtitle with the query marked; message hits only

    bool operator==(const DskSearchHit &) const = default;
};

// The text without the range an input method is still composing (clamped into the text);
// the whole text when nothing is being composed (a negative bound or an empty range).
QString dskCommittedQuery(const QString &text, int composingStart = -1, int composingEnd = -1);

// Contacts by name and account line, rows by title and preview; chats first, then contacts,
// then teams, each in input order. A blank query finds nothing.
QList<DskSearchHit> dskGlobalSearch(const QList<DskPerson> &people, const QString &query,
                                    const QList<DskListEntry> &rows);

// The message hits of one search as the fourth group, in their own order: the conversation's
// title over the message text with the query marked. The id is the conversation's "p2p:" or
// "team:" key; a hit naming no valid conversation is left out.
QList<DskSearchHit> dskMessageHits(const QList<MessageSearchHit> &messages, const QString &query);

} // namespace orvane
