#pragma once

#include "notices/notice_detail_body.h"
#include "notices/notice_event.h"
#include "ui/kit/scrim_dialog.h"
#include "ui/theme/ovix_theme.h"

#include <QSize>
#include <QWidget>

class QScrollArea;

namespace orvane {

class OvixButton;

// The card's size over a window of the given size: 420 wide at most (the window less 48 when
// it is narrower than 480) and at most 72 % of its height.
int opsNoticeCardWidth(QSize window);
int opsNoticeCardMaxHeight(QSize window);

// One operations notice over the whole of `over`: a 40 % black scrim that takes every click
// and key, and a centred card with the title bar "公告", the notice's title and body in a
// scrolling area, and the filled button "知道了". Only that button ends it.
class OpsNoticeDialog final : public OvixScrimDialog
{
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 12;
    static constexpr int kTitleBarHeight = 48;

    OpsNoticeDialog(QWidget *over, const NoticeEvent &event, const OvixTheme &theme, NoticeBodyServices body);

    OvixButton *ackButton() const { return ack_; }
    // While the acknowledgement runs: the button shows it is busy and takes no second press.
    void setBusy(bool busy);

Q_SIGNALS:
    void acknowledged();

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitCard(QSize over) override;

    OvixTheme theme_;
    QWidget *titleBar_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *footer_ = nullptr;
    OvixButton *ack_ = nullptr;
};

} // namespace orvane
