/*
 * Shows a page at a limited width in a coloured box on the desktop host, or lets it fill the frame
 * elsewhere. The constructor settles the mode once, and a null box_ marks the unframed one from
 * then on. In the framed mode no layout places the child: resizes, its layout requests and
 * setFillsHeight() all lead to placeChild().
 */
#include "desktop/shell/win_desktop_page_frame.h"

#include "ui/theme/app_colors.h"
#include "desktop/host/desktop_host.h"
#include "desktop/shell/win_skin_spec.h"

#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

QRgb winPageOverlay(QRgb top, double alpha, const QColor &under)
{
    // Per channel, alpha 0.08 with 100 over 200 gives 8 + 184 = 192. qRgb then makes the result
    // opaque.
    const auto mix = [alpha](int over, int base) { return qRound(over * alpha + base * (1 - alpha)); };
    return qRgb(mix(qRed(top), under.red()), mix(qGreen(top), under.green()), mix(qBlue(top), under.blue()));
}

// The coloured box; the page is laid out by the frame.
class WinDesktopPageBox : public QWidget
{
public:
    WinDesktopPageBox(QRgb colour, QWidget *parent) : QWidget(parent), colour_(colour)
    {
        setObjectName(QStringLiteral("win-desktop-page"));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(colour_)); }

private:
    QRgb colour_;
};

} // namespace

QRgb winDesktopPageColour(const WinSkinSpec &skin, const SkinPalette &palette)
{
    switch (skin.id) {
    case WinSkinId::c:
        return 0xFFE8F3E8;
    case WinSkinId::b:
        return kWinDarkRail;
    case WinSkinId::a:
        break;
    }
    return winPageOverlay(OvixColors::kAccent, 0.08, palette.barBg);
}

QRectF winDesktopPageChildRect(const QSizeF &box, double childHeight)
{
    // A box 800 wide gives a child 560 wide at x 120; one 400 wide gives 400 at x 0.
    const double width = qBound(0.0, box.width(), kWinDesktopPageMaxWidth);
    return {(box.width() - width) / 2, 0, width, qMax(0.0, childHeight)};
}

WinDesktopPageFrame::WinDesktopPageFrame(QWidget *child, const SkinPalette &palette, std::optional<bool> desktop,
                                         QWidget *parent)
    : QWidget(parent), child_(child)
{
    if (!desktop.value_or(dskDesktopHost())) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child_);
        return;
    }
    // The colour is fixed here, so another palette needs a new frame.
    box_ = new WinDesktopPageBox(winDesktopPageColour(WinSkinSpec::parse(), palette), this);
    child_->setParent(box_);
    // setParent() hides a widget, so it has to be shown again.
    child_->show();
    // The page's height follows its content: re-place it whenever its layout changes.
    child_->installEventFilter(this);
}

QSize WinDesktopPageFrame::sizeHint() const
{
    if (!box_)
        return QWidget::sizeHint();
    // The framed mode has no layout to supply a hint, so the child is asked directly.
    const QSize hint = child_->sizeHint();
    return {qMin(hint.width(), int(kWinDesktopPageMaxWidth)), hint.height()};
}

void WinDesktopPageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChild();
}

bool WinDesktopPageFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == child_ && event->type() == QEvent::LayoutRequest)
        placeChild();
    // The event is only observed, so the child still handles its own layout request.
    return QWidget::eventFilter(watched, event);
}

void WinDesktopPageFrame::setFillsHeight(bool fills)
{
    fillsHeight_ = fills;
    placeChild();
}

void WinDesktopPageFrame::placeChild()
{
    if (!box_)
        return;
    box_->setGeometry(rect());
    // The width comes first because the height of wrapping content depends on it; the zero height
    // passed here plays no part in the width.
    const int width = int(winDesktopPageChildRect(size(), 0).width());
    const int height = fillsHeight_                  ? this->height()
                       : child_->hasHeightForWidth() ? child_->heightForWidth(width)
                                                     : child_->sizeHint().height();
    const QRectF place = winDesktopPageChildRect(size(), height);
    child_->setGeometry(place.toRect());
}

} // namespace orvane
