/*
 * Turns conversation summaries into the row views of the legacy list, and makes changed copies of
 * a summary list. The single and the list conversion share winLiveViewOn, which is given today's
 * date so that a list computes it once. The two update functions work on a copy, match rows by
 * conversation id or peer key, and keep the order and number of rows.
 */
#include "legacy/win_live_rows.h"

#include "core/records/person_names.h"
#include "desktop/live/dsk_list_entry.h"
#include "desktop/live/dsk_peer_key.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/unread_hold.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

namespace orvane {

namespace {

// The time text against a local date worked out once for the whole list: a reload turns
// thousands of instants into dates, and "today" need not be one of them each time.
QString winLiveWhenOn(const std::optional<Instant> &at, const QDate &today, const QTimeZone &zone)
{
    if (!at)
        return {};
    // The division turns the Instant into the milliseconds Qt expects, so an Instant counts
    // microseconds: 1700000000000000 becomes 1700000000000.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(*at / 1000, zone);
    const QDate date = when.date();
    // The calendar date decides, not the age: at 00:01 a message from 23:59 already shows as month
    // and day.
    if (date == today) {
        // "HH:mm", without a format string parsed for every row.
        const QTime time = when.time();
        // Each digit is made by division and remainder, so 9:05 gives 0, 9, :, 0, 5 with its
        // leading zeros.
        const QChar digits[] = {QChar(u'0' + time.hour() / 10), QChar(u'0' + time.hour() % 10), QChar(u':'),
                                QChar(u'0' + time.minute() / 10), QChar(u'0' + time.minute() % 10)};
        return QString(digits, 5);
    }
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day());
}

WinThreadView winLiveViewOn(const ConversationSummary &row, const WinViewContext &context, const QDate &today)
{
    WinThreadView view;
    view.key = winPeerKey(row);
    view.title = context.title ? context.title(row.peer) : row.peer.title();
    view.preview = dskConversationPreview(row);
    view.timeText = winLiveWhenOn(row.lastAt, today, context.zone);
    view.unread = row.unread;
    view.pinned = row.stickTop;
    view.muted = row.muted;
    view.team = row.peer.isTeam();
    // The isOfficial callback is optional and is not asked for teams. An official account keeps
    // avatarUrl unset even when it has a picture.
    const bool official = !view.team && context.isOfficial && context.isOfficial(row.peer.accid);
    if (!official && context.face)
        view.avatarUrl = context.face(row.peer.avatarUrl);
    return view;
}

QDate winLiveToday(const WinViewContext &context)
{
    return QDateTime::fromMSecsSinceEpoch(context.now / 1000, context.zone).date();
}

} // namespace

QString winLiveWhen(const std::optional<Instant> &at, Instant now, const QTimeZone &zone)
{
    return winLiveWhenOn(at, QDateTime::fromMSecsSinceEpoch(now / 1000, zone).date(), zone);
}

WinThreadView winLiveView(const ConversationSummary &row, const WinViewContext &context)
{
    return winLiveViewOn(row, context, winLiveToday(context));
}

QList<WinThreadView> winLiveViews(const QList<ConversationSummary> &rows, const WinViewContext &context)
{
    QList<WinThreadView> views;
    views.reserve(rows.size());
    const QDate today = winLiveToday(context);
    for (const ConversationSummary &row : rows)
        views.append(winLiveViewOn(row, context, today));
    return views;
}

QList<ConversationSummary> winApplyFlags(const QList<ConversationSummary> &rows, const QString &conversationId,
                                         std::optional<bool> muted, std::optional<bool> stickTop,
                                         const std::optional<ConversationSummary> &opened)
{
    const QString id = conversationId.trimmed();
    // A row without an IM id also compares as an empty string, so going on with an empty id would
    // mark all such rows.
    if (id.isEmpty())
        return rows;
    // The peer key is used only when `opened` carries this same id. It then also catches a row of
    // that peer whose own id is missing or different.
    std::optional<QString> openedKey;
    if (opened && opened->nimConversationId.value_or(QString()).trimmed() == id)
        openedKey = winPeerKey(*opened);
    QList<ConversationSummary> updated = rows;
    for (ConversationSummary &row : updated) {
        const bool same = row.nimConversationId.value_or(QString()).trimmed() == id
                          || (openedKey && winPeerKey(row) == *openedKey);
        if (!same)
            continue;
        ConversationSummary::Changes changes;
        // A given false is applied like a given true; only an absent value falls back to the row's
        // own mark.
        changes.muted = muted.value_or(row.muted);
        changes.stickTop = stickTop.value_or(row.stickTop);
        row = row.copyWith(changes);
    }
    return updated;
}

QList<ConversationSummary> winReplaceOpened(const QList<ConversationSummary> &rows, const QString &tappedKey,
                                            const ConversationSummary &opened)
{
    const QString openedKey = winPeerKey(opened);
    QList<ConversationSummary> updated = rows;
    for (ConversationSummary &row : updated) {
        const QString key = winPeerKey(row);
        // The tapped key is checked as well because the opened conversation may have another key
        // than the row that was tapped. If several rows match, each becomes `opened` and none is
        // removed.
        if (key == tappedKey || key == openedKey)
            row = opened;
    }
    return updated;
}

} // namespace orvane
