#pragma once

#include "notices/pages/ops_notice_pages.h"
#include "ui/theme/ovix_scaffold.h"

#include <QPointer>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace orvane {

class NoticeDetailBody;
class OpsNoticeDetailState;
class OpsNoticeLoadingPane;
class OpsNoticeMessagePane;
class OpsNoticeTitleBar;

// "公告" for one notice: its title, publication time and body. The notice counts as read once
// the page has been on screen, also when it fails to load. Esc closes it when it was pushed.
class OpsNoticeDetailPage final : public OvixScaffold
{
public:
    OpsNoticeDetailPage(OpsNoticePagesInputs inputs, OpsNoticeSummary summary, QWidget *parent = nullptr);

    OpsNoticeDetailState *state() const { return state_; }
    OpsNoticeTitleBar *titleBar() const { return bar_; }
    // The body of the loaded notice; none before.
    NoticeDetailBody *body() const { return body_; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void fillContent();
    // Pushed as a page of its own on a stack that can go back: Esc is this page's to handle.
    bool closesOnEscape() const;

    OpsNoticePagesInputs inputs_;
    OpsNoticeSummary summary_;
    OpsNoticeDetailState *state_;
    OpsNoticeTitleBar *bar_;
    QStackedLayout *stack_;
    OpsNoticeLoadingPane *loading_;
    OpsNoticeMessagePane *message_;
    QScrollArea *scroll_;
    QPointer<NoticeDetailBody> body_;
    bool shownOnce_ = false;
};

} // namespace orvane
