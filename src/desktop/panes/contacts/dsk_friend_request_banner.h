#pragma once

#include "desktop/panes/contacts/dsk_friend_request_banner_model.h"

#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

namespace orvane {

// Where the banner lies over the main window: 16 from its right and bottom edges.
QRect dskFriendRequestBannerRect(QSize window, int bannerHeight);

// The small dark card that announces newly found friend requests: the text, "查看" and a
// close button. A click on the card or on "查看" runs the view action.
class DskFriendRequestBanner final : public QWidget
{
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 76;
    static constexpr int kMargin = 16;
    static constexpr int kRadius = 12;

    DskFriendRequestBanner(DskFriendRequestBannerModel model, std::function<void()> onView,
                           std::function<void()> onClose, QWidget *parent = nullptr);

    const DskFriendRequestBannerModel &model() const { return model_; }
    QString text() const;
    // Lays the banner over its parent's bottom-right corner.
    void placeInParent();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DskFriendRequestBannerModel model_;
    std::function<void()> onView_;
};

} // namespace orvane
