#pragma once

#include "core/records/conversation_summary.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

class InboxPageState;

// One entry of a row's action sheet.
struct ConversationActionEntry
{
    QString key;
    QString text;
    QString result;
    bool danger = false;
    char16_t glyph = 0; // none: no mark
};
// The five entries for a row as the list shows it (overrides applied).
QList<ConversationActionEntry> conversationActionEntries(const ConversationSummary &row);

// The row's action sheet over `anchor`'s window: the chosen entry's result; none when dismissed.
QCoro::Task<std::optional<QString>> showConversationActions(QWidget *anchor, OvixTheme theme, ConversationSummary row);
// The delete confirmation ("conversationDeleteConfirmDialog"): true only for "删除".
QCoro::Task<bool> confirmConversationDelete(QWidget *anchor, OvixTheme theme, QString body);
// A one-entry sheet ("取消隐藏", "取消"), for the hidden inbox.
QCoro::Task<std::optional<QString>> showUnhideSheet(QWidget *anchor, OvixTheme theme);
// The friend profile of a one-to-one row, reporting flag changes back to the list.
QWidget *phoneFriendProfilePage(InboxPageState *state, const OvixTheme &theme, const ConversationSummary &row);

} // namespace orvane
