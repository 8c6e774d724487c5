#include "chat/chat_message_menu.h"

#include "chat/chat_quote.h"
#include "chat/chat_recall.h"
#include "chat/pins/chat_pins.h"
#include "chat/rows/chat_message_kind.h"
#include "im/send/message_ops_rules.h"

namespace orvane {
namespace {

ChatMenuRow chatMenuRow(const char *label, const char *key, const char *result)
{
    return ChatMenuRow{QString::fromUtf8(label), QString::fromUtf8(key), QString::fromUtf8(result)};
}

} // namespace

bool chatCanPinMessages(const ChatMenuContext &context)
{
    return chatCanPinMessages(context.isTeam, context.teamWriteBlocked, context.teamOwnerAccid, context.selfAccid);
}

bool chatCanModify(const ChatMessage &message, const ChatMenuContext &context)
{
    return context.isTeam && canModifyMessage(message, context.now, context.selfRole);
}

bool chatCanRecall(const ChatMessage &message, const ChatMenuContext &context)
{
    return !context.teamWriteBlocked
           && canRecallMessage(message, context.selfAccid, context.now, context.isTeam, context.selfRole);
}

ChatMessageMenu chatMessageMenu(const ChatMessage &message, const ChatMenuContext &context)
{
    ChatMessageMenu menu;
    if (chatIsRecalled(message))
        return menu;
    menu.recallAllowed = chatCanRecall(message, context);
    menu.copyText = chatMessageCopyText(message);
    if (!context.outgoingBlocked)
        menu.quote = quoteFromMessage(message, context.quoteName);

    QList<ChatMenuRow> &rows = menu.rows;
    if (menu.recallAllowed)
        rows.append(chatMenuRow("撤回", "chatAction-recall", "recall"));
    const bool hasId = message.id > 0 || !message.serverMsgId.value_or(QString()).isEmpty();
    if (chatCanPinMessages(context) && hasId)
        rows.append(context.pinned ? chatMenuRow("取消置顶", "chatAction-unpin", "unpin")
                                   : chatMenuRow("置顶", "chatAction-pin", "pin"));
    if (menu.quote)
        rows.append(chatMenuRow("引用", "chatAction-quote", "quote"));
    if (menu.copyText)
        rows.append(chatMenuRow("复制", "chatAction-copy", "copy"));
    if (chatCanModify(message, context))
        rows.append(chatMenuRow("编辑", "chatAction-edit", "edit"));
    if (chatMayVoiceToText(message))
        rows.append(context.voiceTextShown ? chatMenuRow("收起文字", "chatAction-voice2text", "voice2text")
                                           : chatMenuRow("转文字", "chatAction-voice2text", "voice2text"));
    rows.append(chatMenuRow("转发", "chatAction-forward", "forward"));
    rows.append(chatMenuRow("删除", "chatAction-delete", "delete"));
    rows.append(chatMenuRow("收藏", "chatAction-favorite", "favorite"));
    rows.append(chatMenuRow("多选", "chatAction-multi", "multi"));
    rows.append(chatMenuRow("取消", "chatAction-recall-cancel", "cancel"));
    return menu;
}

ChatDeletePlan chatDeletePlanOf(const ChatMessage &message)
{
    if (message.status == QLatin1String("failed"))
        return ChatDeletePlan::removeLocally;
    if (message.status != QLatin1String("pending"))
        return ChatDeletePlan::throughIm;
    return message.kind == QLatin1String("text") ? ChatDeletePlan::refuse : ChatDeletePlan::cancelThenRemove;
}

ChatEditCheck chatCheckEditText(const QString &input, const ChatMessage &message)
{
    // The dialog answers with the trimmed text; the limit counts its UTF-16 units.
    constexpr qsizetype kEditLimit = 5000;
    ChatEditCheck check;
    check.text = input.trimmed();
    if (check.text.isEmpty())
        check.refusal = QStringLiteral("正文不能为空");
    else if (check.text == message.body.trimmed())
        check.unchanged = true;
    else if (check.text.size() > kEditLimit)
        check.refusal = QStringLiteral("文本消息上限 5000 字符");
    return check;
}

} // namespace orvane
