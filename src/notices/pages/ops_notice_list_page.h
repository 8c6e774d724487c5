#pragma once

#include "notices/pages/ops_notice_pages.h"
#include "ui/theme/ovix_scaffold.h"

#include <QRect>

class QListView;
class QStackedLayout;

namespace orvane {

class OpsNoticeListModel;
class OpsNoticeListState;
class OpsNoticeLoadingPane;
class OpsNoticeMessagePane;
class OpsNoticeTitleBar;

// "公告": the operators' notices, newest first as the server lists them, 20 at a time as the end
// of the list comes within reach. A row opens the notice's detail. Pushed on a page stack or
// embedded in a pane of a larger screen.
class OpsNoticeListPage final : public OvixScaffold
{
public:
    explicit OpsNoticeListPage(OpsNoticePagesInputs inputs, QWidget *parent = nullptr);
    ~OpsNoticeListPage() override;

    OpsNoticeListState *state() const { return state_; }
    OpsNoticeListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    OpsNoticeTitleBar *titleBar() const { return bar_; }
    // Where the notice's row lies in the list's viewport (empty when it is not loaded).
    QRect rowRect(qint64 id) const;

    void openDetail(const OpsNoticeSummary &summary);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void settlePaging();
    void checkPaging();

    OpsNoticePagesInputs inputs_;
    OpsNoticeListState *state_;
    OpsNoticeListModel *model_;
    OpsNoticeTitleBar *bar_;
    QStackedLayout *stack_;
    OpsNoticeLoadingPane *loading_;
    OpsNoticeMessagePane *message_;
    QListView *list_;
    bool settleQueued_ = false;
};

} // namespace orvane
