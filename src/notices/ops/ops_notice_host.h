#pragma once

#include "notices/notice_detail_body.h"
#include "notices/notice_event.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class NoticeCenterSignals;
class OpsNoticeReadStore;
class OvixTheme;
class RadarNoticeFeedbackApi;

// Shows an operations notice over `over` as an in-window modal card: a 40 % black scrim that
// neither a click outside nor Esc closes, "公告" above the notice's title and body, and
// "知道了", which runs `onAck`, waits for it, then closes. Completes once closed (also when
// `over` goes first).
QCoro::Task<void> showOpsNoticeDialog(QWidget *over, NoticeEvent event, NoticeBodyServices body,
                                      std::function<QCoro::Task<void>()> onAck);

struct OpsNoticeHostInputs
{
    QPointer<NoticeCenterSignals> notices;
    std::optional<QString> account;
    std::shared_ptr<RadarNoticeFeedbackApi> client;
    QString token;
    NoticeBodyServices body;
    // The store each bind reads; the secure storage's when none.
    std::function<std::shared_ptr<OpsNoticeReadStore>()> makeStore;
    // How a notice is shown; showOpsNoticeDialog when none.
    std::function<QCoro::Task<void>(QWidget *over, NoticeEvent event, std::function<QCoro::Task<void>()> onAck)>
        present;
};

// Sits over the signed-in home and draws nothing itself: it binds the notice ledger to the
// account, refreshes the listed ids, and shows each unread operations notice pushed to the
// user in a dialog, one at a time, in arrival order.
class OpsNoticeHost final : public QObject
{
    Q_OBJECT
public:
    // `over` is the signed-in page; the host ends with it.
    OpsNoticeHost(QWidget *over, OpsNoticeHostInputs inputs);
    ~OpsNoticeHost() override;

    // Another account binds the ledger anew; another center is listened to instead.
    void setAccount(std::optional<QString> account, QString token);
    void setNotices(NoticeCenterSignals *notices);

    bool ready() const { return ready_; }
    bool showing() const { return showing_; }
    std::optional<qint64> onScreen() const { return onScreen_; }
    int queued() const { return int(queue_.size()); }

private:
    QCoro::Task<void> start();
    QCoro::Task<void> refreshListed();
    void listen();
    void onNotice(const NoticeEvent &event);
    void pump();
    QCoro::Task<void> present(NoticeEvent event);

    QPointer<QWidget> over_;
    OpsNoticeHostInputs inputs_;
    QMetaObject::Connection link_;
    QList<NoticeEvent> queue_;
    std::optional<qint64> onScreen_;
    bool ready_ = false;
    bool showing_ = false;
    int startGeneration_ = 0;
};

} // namespace orvane
