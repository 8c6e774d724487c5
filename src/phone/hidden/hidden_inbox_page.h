#pragma once

#include "im/read/conversation_rows.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QListView;
class QStackedWidget;

namespace orvane {

class ConversationTileDelegate;
class HiddenConversationController;
class InboxListModel;

// The rows of the roster whose hidden key is hidden, newest last message first (a row without a
// time last).
ConversationRows hiddenInboxRows(const HiddenConversationController &hidden);

// The hidden-chats face: the conversations the user hid, from the roster the conversation list
// publishes. A tap opens through the list's open road; a long press offers "取消隐藏".
class HiddenInboxPage : public QWidget
{
    Q_OBJECT
public:
    HiddenInboxPage(HiddenConversationController *hidden, OvixTheme theme, QWidget *parent = nullptr);

    InboxListModel &model() const { return *model_; }
    QListView *list() const { return list_; }
    // "hiddenInboxEmptyBox" before the first roster, "hiddenInboxList" or "hiddenEmpty".
    QString bodyKey() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    QCoro::Task<void> unhide(ConversationSummary row);

    QPointer<HiddenConversationController> hidden_;
    OvixTheme theme_;
    QStackedWidget *body_;
    QWidget *before_;
    QWidget *empty_;
    QListView *list_;
    InboxListModel *model_;
    ConversationTileDelegate *delegate_;
};

} // namespace orvane
