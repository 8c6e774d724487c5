/*
 * Builds the list the chat shows by merging messages with recall lines in one pass, then marks
 * which messages carry a clock, and finds the message a quote points to. The merge relies on
 * messages arriving oldest first; only the lines are sorted here. The quote search comes in two
 * forms that must give the same answer: a plain scan, and a lookup that builds its index at the
 * first call.
 */
#include "chat/rows/chat_display_slots.h"

#include "chat/rows/chat_message_kind.h"
#include "chat/rows/chat_row_metrics.h"
#include "chat/screens/chat_message_list_model.h"

#include <QSet>
#include <QtGlobal>
#include <algorithm>

namespace orvane {

QList<ChatDisplaySlot> chatDisplaySlots(const ChatHistory &messages, QList<ChatRecallLine> notices, bool isTeam,
                                        bool showRecallNotices)
{
    const bool linesShown = !isTeam && showRecallNotices;
    QList<ChatRecallLine> lines;
    if (linesShown) {
        // A message still listed as recalled draws its own line, so a notice anchored to its row
        // key would show the recall twice.
        QSet<QString> recalled;
        for (const SharedChatMessage &message : messages)
            if (chatIsRecalled(*message))
                recalled.insert(chatRowKey(*message));
        for (ChatRecallLine &line : notices)
            if (!recalled.contains(line.anchor))
                lines.append(std::move(line));
        // Stable, so lines with the same time keep the order they came in.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const ChatRecallLine &a, const ChatRecallLine &b) { return a.at < b.at; });
    }

    QList<ChatDisplaySlot> slots;
    slots.reserve(messages.size() + lines.size());
    qsizetype next = 0;
    for (const SharedChatMessage &message : messages) {
        if (chatIsRecalled(*message) && !linesShown)
            continue;
        while (next < lines.size() && lines[next].at <= message->sentAt)
            slots.append(ChatDisplaySlot{nullptr, lines[next++], false});
        slots.append(ChatDisplaySlot{message, std::nullopt, false});
    }
    // Lines later than the last message are still left over here.
    while (next < lines.size())
        slots.append(ChatDisplaySlot{nullptr, lines[next++], false});

    // The newest message, and any message far enough from the next newer slot, gets a clock.
    for (qsizetype i = 0; i < slots.size(); ++i) {
        if (!slots[i].message)
            continue;
        // Newest means the last slot of all: a message followed by a recall line gets its clock
        // only by the gap to that line. The test also keeps i + 1 within the list below.
        const bool newest = i + 1 == slots.size();
        slots[i].clock = newest || qAbs(slots[i + 1].at() - slots[i].at()) >= kChatClockGapMicros;
    }
    return slots;
}

int chatLocateQuoted(const ChatHistory &messages, const ChatQuote &quote)
{
    // An absent id and an empty one count the same, so a quote without an id never matches a
    // message that lacks one. The whole list is tried by client id first, so such a match wins
    // even over an earlier message with the right server id.
    const QString clientId = quote.clientId.value_or(QString());
    if (!clientId.isEmpty())
        for (qsizetype i = 0; i < messages.size(); ++i)
            if (messages[i]->clientMsgId == clientId)
                return int(i);
    const QString serverId = quote.serverId.value_or(QString());
    if (!serverId.isEmpty())
        for (qsizetype i = 0; i < messages.size(); ++i)
            if (messages[i]->serverMsgId.value_or(QString()) == serverId)
                return int(i);
    return -1;
}

int ChatQuotedLookup::locate(const ChatQuote &quote) const
{
    // The first call fills the mutable index although the method is const, so one lookup must not
    // be shared between threads without a lock.
    if (!indexed_) {
        indexed_ = true;
        // The first of each id, as the search from the front finds it.
        for (qsizetype i = messages_.size() - 1; i >= 0; --i) {
            // Insert replaces an earlier entry, so walking backwards leaves the lowest index: for
            // an id at 7 and 2, 2 overwrites 7.
            const ChatMessage &message = *messages_[i];
            if (!message.clientMsgId.isEmpty())
                byClientId_.insert(message.clientMsgId, int(i));
            if (const QString serverId = message.serverMsgId.value_or(QString()); !serverId.isEmpty())
                byServerId_.insert(serverId, int(i));
        }
    }
    const QString clientId = quote.clientId.value_or(QString());
    if (!clientId.isEmpty())
        if (const auto found = byClientId_.constFind(clientId); found != byClientId_.constEnd())
            return *found;
    const QString serverId = quote.serverId.value_or(QString());
    if (!serverId.isEmpty())
        if (const auto found = byServerId_.constFind(serverId); found != byServerId_.constEnd())
            return *found;
    return -1;
}

} // namespace orvane
