#pragma once

#include "teams/news/team_news_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QPointer>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class FriendFailedPane;
class FriendPageStack;
class TwinShowerRoute;

// "新动态": the pending requests to join the user's teams, grouped by team, with "拒绝" and
// "通过", over the team history. A history line goes with its "删除" button at once, or
// after a question from its right-click. Failed decisions gather in one "操作失败" dialog.
// Renders its TeamNewsState; no result.
class TeamNewsPage final : public OvixScaffold
{
public:
    explicit TeamNewsPage(TeamNewsInputs inputs, QWidget *parent = nullptr);
    ~TeamNewsPage() override;

    TeamNewsState &state() const { return *state_; }
    // The open failure dialog, none when it is closed.
    TwinShowerRoute *failureDialog() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRender();
    void render();
    void fillGroups(QVBoxLayout *column);
    void fillHistory(QVBoxLayout *column);
    QWidget *historyLine(const TeamHistoryEntry &entry);
    void confirmDrop(const TeamHistoryEntry &entry);
    void showFailures();
    void fillFailures();
    void scrolled();

    OvixTheme theme_;
    TeamNewsState *state_;
    FriendPageStack *stack_;
    FriendFailedPane *failed_;
    QLabel *empty_;
    QPointer<TwinShowerRoute> failureDialog_;
    QPointer<QVBoxLayout> failureLines_;
    QPointer<QScrollArea> failureScroll_;
    bool renderQueued_ = false;
};

} // namespace orvane
