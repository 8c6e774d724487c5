#pragma once

#include "phone/moments/moment_card_painter.h"

#include <QWidget>
#include <functional>

namespace orvane {

// One painted card outside a list (the top of the detail page): the same layout and painter
// as the feed's rows; its like button reports through `onLike`.
class MomentCard final : public QWidget
{
public:
    MomentCard(MomentItem moment, MomentCardPaint paint, std::function<void()> onLike, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    const MomentCardLayout &layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MomentCardFonts fonts() const;

    MomentItem moment_;
    MomentCardPaint paint_;
    std::function<void()> onLike_;
    MomentCardLayout layout_;
};

} // namespace orvane
