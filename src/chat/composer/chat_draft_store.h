#pragma once

#include "chat/composer/win_composer_draft.h"
#include "core/records/chat_quote.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

struct ConversationSummary;

// What the composer of one conversation held when its page went.
struct ChatKeptDraft
{
    QString text;
    std::optional<ChatQuote> quote;
    QList<WinComposerImage> images;
    QList<WinComposerFile> files;

    bool empty() const { return text.isEmpty() && !quote && images.isEmpty() && files.isEmpty(); }
    bool operator==(const ChatKeptDraft &) const = default;
};

// The composers' drafts of the run, per account and conversation: the desktop rebuilds a
// conversation's page on every switch, and what was typed must not go with the old page.
// Memory only; nothing is stored.
class ChatDraftStore
{
public:
    void keep(const QString &key, const ChatKeptDraft &draft);
    ChatKeptDraft draftOf(const QString &key) const { return drafts_.value(key); }

private:
    QHash<QString, ChatKeptDraft> drafts_;
};

// The key of a conversation's draft for this account: the same for every page of it, whether
// or not its summary already names the IM conversation.
QString chatDraftKeyOf(const QString &accid, const ConversationSummary &conversation);

} // namespace orvane
