#pragma once

#include <QRectF>
#include <QRgb>
#include <QWidget>
#include <optional>

namespace orvane {

struct SkinPalette;
struct WinSkinSpec;

inline constexpr double kWinDesktopPageMaxWidth = 560;

// The framed page's background: a pale green for C, the dark rail green for B, and for A the
// accent at 8 % over the palette's bar colour.
QRgb winDesktopPageColour(const WinSkinSpec &skin, const SkinPalette &palette);

// Where the child sits in a box of `box` size: top centre, at most 560 wide, `childHeight` tall.
QRectF winDesktopPageChildRect(const QSizeF &box, double childHeight);

// Frames a page on the desktop host: a coloured box (key "win-desktop-page") with the page at
// a readable width; elsewhere the page fills the frame unchanged. `desktop` none: the host
// switch decides, read once when the frame is built.
class WinDesktopPageFrame : public QWidget
{
public:
    WinDesktopPageFrame(QWidget *child, const SkinPalette &palette, std::optional<bool> desktop = std::nullopt,
                        QWidget *parent = nullptr);

    bool framed() const { return box_ != nullptr; }
    // A full page (a list with its own scrolling) takes the box's whole height instead of
    // following its content.
    void setFillsHeight(bool fills);
    QWidget *child() const { return child_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeChild();

    QWidget *child_;
    QWidget *box_ = nullptr;
    bool fillsHeight_ = false;
};

} // namespace orvane
