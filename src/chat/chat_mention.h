#pragma once

#include "core/records/chat_mention.h"
#include "core/records/chat_quote.h"
#include "core/base/json.h"
#include "core/records/team_profile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvane {

class PersonNameBook;

// The most mentions one message carries.
inline constexpr int kChatMentionLimit = 100;
// The most candidates a mention popup lists.
inline constexpr int kChatAtListRows = 8;

// {"accid", "scope" ("team" when blank), "anchor" (left out when blank)}, all trimmed.
Json chatMentionToJson(const ChatMention &mention);

// The server extension of an outgoing text message: compact JSON {"quote": …, "mentions": […]},
// each key only when present; none when there is neither a quote nor a mention.
std::optional<QString> encodeChatExtension(const QList<ChatMention> &mentions, const std::optional<ChatQuote> &quote);

// The best label of a person, or none: the name chain of the contacts (personChainLabel)
// without a given remark.
std::optional<QString> chatPersonChainLabel(const QString &accid, const std::optional<QString> &nickname,
                                            const std::optional<QString> &teamNick, const PersonNameBook &book);

// A member as the reader knows them: the chain label, else "用户".
QString mentionLabel(const TeamMemberInfo &member, const PersonNameBook &book);
// A member as the team knows them (never the reader's remark): the team nickname, the
// nickname, the stored nickname; "" when none.
QString mentionAnchor(const TeamMemberInfo &member, const PersonNameBook &book);
// The name a reader sees for a mention: the remark, else the name, else the anchor; all trimmed.
QString mentionSeenName(const ChatMention &mention, const QString &name, const QString &remark);
// mentionSeenName against the loaded team's members and the reader's stored names.
QString mentionSeenFor(const ChatMention &mention, const QList<TeamMemberInfo> &members, const PersonNameBook &book);

// The query typed after the last "@" before the caret (possibly empty); none when the caret
// is outside the text, there is no "@", or the query holds a blank or a line break.
std::optional<QString> atQueryFragment(const QString &text, int caret);
// The members (never the own account) whose label contains the query, in list order.
QList<TeamMemberInfo> atCandidates(int caret, const QList<TeamMemberInfo> &members, const QString &ownAccid,
                                   const QString &text, const PersonNameBook &book);
// The name under which the member is mentioned in the text ("@" + it occurs), longer name first.
std::optional<QString> mentionSpan(const QString &text, const TeamMemberInfo &member, const PersonNameBook &book);
// The mentions of a text at send time: one per member written as "@" + a name, the own
// account never, at most kChatMentionLimit.
QList<ChatMention> mentionItemsForText(const QList<TeamMemberInfo> &members, const QString &ownAccid,
                                       const QString &text, const PersonNameBook &book);

// Where "@" + one of the names stands, as [start, end) UTF-16 ranges; longest name wins.
QList<QPair<int, int>> chatMentionRanges(const QString &text, const QStringList &names);
// The text with each mention's written "@anchor" shown as "@" + the reader's label for it.
QString renderChatMentions(const QString &text, const QList<ChatMention> &mentions,
                           const std::function<QString(const ChatMention &)> &labelOf);

// The text after a pick: the "@query" before the caret replaced by "@label ".
struct ChatMentionEdit
{
    QString text;
    int caret = 0;

    bool operator==(const ChatMentionEdit &) const = default;
};

// The mention popup of a composer: which members to offer for the text being typed. No
// widgets: the composer feeds it every text or caret change and renders candidates().
class ChatMentionPicker
{
public:
    explicit ChatMentionPicker(const PersonNameBook &book) : book_(book) {}

    // The team's members and the own account; no members (a one-to-one chat) offers nobody.
    void setMembers(QList<TeamMemberInfo> members, QString ownAccid);

    // A change of the text or the caret. During an input-method composition (a non-empty
    // composing range) only the text before it counts. Whether the candidates changed.
    bool onInputChanged(const QString &text, int caret, int composingStart = -1, int composingEnd = -1);
    // Recomputes the candidates for the text before the caret.
    bool publish(const QString &text, int caret, bool compositionEnded = false);
    // Closes the popup until the query changes; whether it was open.
    bool dismiss();
    // The popup is to be shown.
    bool showList() const { return !dismissed_ && !candidates_.isEmpty(); }
    const QList<TeamMemberInfo> &candidates() const { return candidates_; }
    // The first candidates the popup lists.
    QList<TeamMemberInfo> shownCandidates() const { return candidates_.mid(0, kChatAtListRows); }
    QString labelOf(const TeamMemberInfo &member) const { return mentionLabel(member, book_); }
    // The text with the member inserted; none when no "@" precedes the caret or the
    // member has no label. Feed the result back through onInputChanged.
    std::optional<ChatMentionEdit> pick(const TeamMemberInfo &member, const QString &text, int caret) const;

private:
    const PersonNameBook &book_;
    QList<TeamMemberInfo> members_;
    QString ownAccid_;
    QList<TeamMemberInfo> candidates_;
    bool dismissed_ = false;
    bool wasComposing_ = false;
    std::optional<QString> publishedAt_;
};

} // namespace orvane
