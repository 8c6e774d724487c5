#pragma once

#include "core/base/time_source.h"
#include "notices/notice_detail_body.h"
#include "notices/notice_event.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/ovix_theme.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace orvane {

class NoticeBannerQueue;
class NoticeBannerRow;
class NoticeCenterSignals;

// The strip at the top of the home that shows the latest broadcast and custom notices for a
// few seconds each (three at most, oldest on top). A row opens its notice in full in a sheet;
// its close button takes it away. Empty, the banner hides itself and wants no height, so the
// host can keep it placed for good; it shows and hides itself as notices come and go.
class NoticeBanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRadius = 10;
    static constexpr QMargins kOuter{8, 6, 8, 8}; // room for the card's shadow

    NoticeBanner(NoticeCenterSignals *notices, const OvixTheme &theme, NoticeBodyServices body,
                 TimerSource &timers = systemTimers(), QWidget *parent = nullptr);
    ~NoticeBanner() override;

    // Listens to another center from now on (none: to nothing).
    void setNotices(NoticeCenterSignals *notices);

    const QList<NoticeEvent> &shown() const;
    void dismiss(const QString &id);
    // Opens the shown notice with the id in the notice sheet, as a tap on its row does.
    void openDetail(const QString &id);
    // The notice sheet while it is open.
    TwinShowerRoute *detailDialog() const { return dialog_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // What is shown changed, and with it the height the banner wants.
    void rowsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    OvixTheme theme_;
    NoticeBodyServices body_;
    std::unique_ptr<NoticeBannerQueue> queue_;
    QMetaObject::Connection subscription_;
    QWidget *card_;
    QHash<QString, QPointer<NoticeBannerRow>> rows_;
    QPointer<TwinShowerRoute> dialog_;
};

} // namespace orvane
