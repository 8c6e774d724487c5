#pragma once

#include "phone/inbox/inbox_state.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>
#include <memory>

class QLabel;
class QListView;
class QStackedWidget;

namespace orvane {

class ConversationTileDelegate;
struct HomePlusMenuArgs;
class InboxListModel;
class OvixPullRefresh;
class Timer;

// The phone conversation list: the top bar (scroll to top, the brand's name with the unmuted
// unread count), then the placeholder, the error with "重试", the list or the empty state, as
// the state says. It renders InboxPageState and forwards taps, long presses and pointers.
class InboxPage : public QWidget
{
    Q_OBJECT
public:
    InboxPage(std::unique_ptr<InboxPageState> state, OvixTheme theme, QWidget *parent = nullptr);
    ~InboxPage() override;

    InboxPageState &state() const { return *state_; }
    InboxListModel &model() const { return *model_; }
    QListView *list() const { return list_; }
    QString title() const;
    // Which body shows: "inboxSkeleton", "inboxError", "inboxPullRefresh" or "inboxBlank".
    QString bodyKey() const;
    void applyTheme(const OvixTheme &theme);

    // The press-and-hold that opens a row's sheet.
    static constexpr std::chrono::milliseconds kLongPress{500};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void tapAt(const QPoint &point);
    void longPressAt(const QPoint &point);
    InboxScreen screen();
    // What the title bar's plus menu works with: the list's own services, its reload after a
    // chat, its hidden chats.
    HomePlusMenuArgs plusMenuArgs();

    std::unique_ptr<InboxPageState> state_;
    OvixTheme theme_;
    QWidget *chrome_;
    QLabel *title_;
    QStackedWidget *body_;
    QWidget *skeleton_;
    QWidget *errorBox_;
    QLabel *errorText_;
    QWidget *blank_;
    QListView *list_;
    OvixPullRefresh *pull_;
    InboxListModel *model_;
    ConversationTileDelegate *delegate_;
    std::unique_ptr<Timer> hold_;
    QPoint pressAt_;
    bool held_ = false;
    bool started_ = false;
};

// The plus menu's services as the shell gave them to the list, without the list's own actions
// (its reload, its hidden chats): what the contacts and social title bars' menus work with. The
// chats they open report their reads to `list` when given.
HomePlusMenuArgs homePlusMenuArgsFrom(const InboxPageArgs &args, const OvixTheme &theme,
                                      InboxPageState *list = nullptr);

} // namespace orvane
