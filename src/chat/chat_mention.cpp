#include "chat/chat_mention.h"

#include "contacts/person_chain.h"
#include "contacts/person_name_book.h"
#include "core/records/person_names.h"

#include <QSet>
#include <algorithm>

namespace orvane {
namespace {

const QString kMentionScopeTeam = QStringLiteral("team");

// Own-account checks ignore case and blanks, as account keys do everywhere else.
bool mentionIsOwn(const QString &accid, const QString &ownAccid)
{
    return !ownAccid.trimmed().isEmpty() && personKey(accid) == personKey(ownAccid);
}

} // namespace

Json chatMentionToJson(const ChatMention &mention)
{
    Json out = Json::object();
    out["accid"] = utf8(mention.accid.trimmed());
    const QString scope = mention.scope.trimmed();
    out["scope"] = utf8(scope.isEmpty() ? kMentionScopeTeam : scope);
    const QString anchor = mention.anchor.value_or(QString()).trimmed();
    if (!anchor.isEmpty())
        out["anchor"] = utf8(anchor);
    return out;
}

std::optional<QString> encodeChatExtension(const QList<ChatMention> &mentions, const std::optional<ChatQuote> &quote)
{
    if (!quote && mentions.isEmpty())
        return std::nullopt;
    Json out = Json::object();
    if (quote)
        out["quote"] = quote->toJson();
    if (!mentions.isEmpty()) {
        Json list = Json::array();
        for (const ChatMention &mention : mentions)
            list.push_back(chatMentionToJson(mention));
        out["mentions"] = std::move(list);
    }
    return qs(out.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> chatPersonChainLabel(const QString &accid, const std::optional<QString> &nickname,
                                            const std::optional<QString> &teamNick, const PersonNameBook &book)
{
    return personChainLabel(accid, nickname, std::nullopt, teamNick, book);
}

QString mentionLabel(const TeamMemberInfo &member, const PersonNameBook &book)
{
    return chatPersonChainLabel(member.accid, member.nickname, member.teamNick, book).value_or(kDefaultPersonName);
}

QString mentionAnchor(const TeamMemberInfo &member, const PersonNameBook &book)
{
    for (const std::optional<QString> &candidate : {member.teamNick, member.nickname, book.nicknameOf(member.accid)})
        if (auto usable = usablePersonLabel(candidate, member.accid))
            return *usable;
    return {};
}

QString mentionSeenName(const ChatMention &mention, const QString &name, const QString &remark)
{
    for (const QString &candidate : {remark.trimmed(), name.trimmed(), mention.anchor.value_or(QString()).trimmed()})
        if (!candidate.isEmpty())
            return candidate;
    return {};
}

QString mentionSeenFor(const ChatMention &mention, const QList<TeamMemberInfo> &members, const PersonNameBook &book)
{
    const auto member = std::find_if(members.cbegin(), members.cend(),
                                     [&mention](const TeamMemberInfo &m) { return m.accid == mention.accid; });
    std::optional<QString> name;
    if (member != members.cend())
        name = usablePersonLabel(member->nickname, mention.accid);
    if (!name)
        name = book.nicknameOf(mention.accid);
    return mentionSeenName(mention, name.value_or(QString()), book.remarkOf(mention.accid).value_or(QString()));
}

std::optional<QString> atQueryFragment(const QString &text, int caret)
{
    if (caret < 0 || caret > text.size())
        return std::nullopt;
    const QString before = text.left(caret);
    const qsizetype at = before.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    const QString fragment = before.mid(at + 1);
    if (fragment.contains(QLatin1Char(' ')) || fragment.contains(QLatin1Char('\n')))
        return std::nullopt;
    return fragment;
}

QList<TeamMemberInfo> atCandidates(int caret, const QList<TeamMemberInfo> &members, const QString &ownAccid,
                                   const QString &text, const PersonNameBook &book)
{
    const std::optional<QString> fragment = atQueryFragment(text, caret);
    if (!fragment)
        return {};
    const QString query = fragment->toLower();
    QList<TeamMemberInfo> out;
    for (const TeamMemberInfo &member : members)
        if (!mentionIsOwn(member.accid, ownAccid) && mentionLabel(member, book).toLower().contains(query))
            out.append(member);
    return out;
}

std::optional<QString> mentionSpan(const QString &text, const TeamMemberInfo &member, const PersonNameBook &book)
{
    const QString anchor = mentionAnchor(member, book);
    const QString label = mentionLabel(member, book);
    const bool labelFirst = label.size() > anchor.size();
    for (const QString &name : {labelFirst ? label : anchor, labelFirst ? anchor : label})
        if (!name.isEmpty() && text.contains(QLatin1Char('@') + name))
            return name;
    return std::nullopt;
}

QList<ChatMention> mentionItemsForText(const QList<TeamMemberInfo> &members, const QString &ownAccid,
                                       const QString &text, const PersonNameBook &book)
{
    // Longer names first, so that "@Li Na" is credited to Li Na before Li claims it.
    QList<QPair<qsizetype, const TeamMemberInfo *>> order;
    order.reserve(members.size());
    for (const TeamMemberInfo &member : members)
        order.append({mentionLabel(member, book).size(), &member});
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    QList<ChatMention> out;
    QSet<QString> taken;
    for (const auto &entry : std::as_const(order)) {
        if (out.size() >= kChatMentionLimit)
            break;
        const TeamMemberInfo &member = *entry.second;
        if (mentionIsOwn(member.accid, ownAccid) || taken.contains(member.accid))
            continue;
        const std::optional<QString> span = mentionSpan(text, member, book);
        if (!span)
            continue;
        taken.insert(member.accid);
        out.append(ChatMention{member.accid, kMentionScopeTeam, span});
    }
    return out;
}

QList<QPair<int, int>> chatMentionRanges(const QString &text, const QStringList &names)
{
    if (!text.contains(QLatin1Char('@')))
        return {};
    QStringList sorted;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !sorted.contains(trimmed))
            sorted.append(trimmed);
    }
    if (sorted.isEmpty())
        return {};
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });

    QList<QPair<int, int>> ranges;
    qsizetype position = 0;
    while (true) {
        const qsizetype at = text.indexOf(QLatin1Char('@'), position);
        if (at < 0)
            break;
        position = at + 1;
        for (const QString &name : std::as_const(sorted))
            if (QStringView(text).mid(position).startsWith(name)) {
                ranges.append({int(at), int(position + name.size())});
                position += name.size();
                break;
            }
    }
    return ranges;
}

QString renderChatMentions(const QString &text, const QList<ChatMention> &mentions,
                           const std::function<QString(const ChatMention &)> &labelOf)
{
    if (text.isEmpty() || mentions.isEmpty())
        return text;
    QString out = text;
    for (const ChatMention &mention : mentions) {
        const QString anchor = mention.anchor.value_or(QString()).trimmed();
        if (anchor.isEmpty())
            continue;
        const QString written = QLatin1Char('@') + anchor;
        const qsizetype at = out.indexOf(written);
        if (at < 0)
            continue;
        const QString label = labelOf ? labelOf(mention).trimmed() : QString();
        if (label.isEmpty() || label == anchor)
            continue;
        out.replace(at, written.size(), QLatin1Char('@') + label);
    }
    return out.isEmpty() ? text : out;
}

void ChatMentionPicker::setMembers(QList<TeamMemberInfo> members, QString ownAccid)
{
    members_ = std::move(members);
    ownAccid_ = std::move(ownAccid);
}

bool ChatMentionPicker::onInputChanged(const QString &text, int caret, int composingStart, int composingEnd)
{
    if (composingStart >= 0 && composingEnd >= 0 && composingStart != composingEnd) {
        wasComposing_ = true;
        const QString before = text.left(std::min<qsizetype>(composingStart, text.size()));
        if (!atQueryFragment(before, int(before.size()))) {
            if (candidates_.isEmpty())
                return false;
            candidates_.clear();
            return true;
        }
        return publish(before, int(before.size()));
    }
    const bool ended = wasComposing_;
    wasComposing_ = false;
    return publish(text, caret < 0 ? int(text.size()) : caret, ended);
}

bool ChatMentionPicker::publish(const QString &text, int caret, bool compositionEnded)
{
    const bool wasShown = showList();
    const bool wasDismissed = dismissed_;
    const std::optional<QString> fragment = atQueryFragment(text, caret);
    if (fragment != publishedAt_) {
        publishedAt_ = fragment;
        dismissed_ = false;
    } else if (compositionEnded && fragment) {
        dismissed_ = false;
    }
    QList<TeamMemberInfo> next = members_.isEmpty() ? QList<TeamMemberInfo>()
                                                    : atCandidates(caret, members_, ownAccid_, text, book_);
    const bool changed = next != candidates_ || wasDismissed != dismissed_;
    candidates_ = std::move(next);
    return changed || wasShown != showList();
}

bool ChatMentionPicker::dismiss()
{
    if (dismissed_ || candidates_.isEmpty())
        return false;
    dismissed_ = true;
    return true;
}

std::optional<ChatMentionEdit> ChatMentionPicker::pick(const TeamMemberInfo &member, const QString &text,
                                                       int caret) const
{
    const int end = caret < 0 ? int(text.size()) : std::min(caret, int(text.size()));
    const qsizetype at = text.left(end).lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    const QString label = mentionLabel(member, book_);
    if (label.isEmpty())
        return std::nullopt;
    const QString inserted = QLatin1Char('@') + label + QLatin1Char(' ');
    return ChatMentionEdit{text.left(at) + inserted + text.mid(end), int(at + inserted.size())};
}

} // namespace orvane
