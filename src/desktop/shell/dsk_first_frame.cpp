/*
 * Fills flat colours in place of the main window's first page. Each branch divides the window from
 * its left edge and uses the sizes of the real widgets, so panels do not shift when the page
 * replaces the frame.
 */
#include "desktop/shell/dsk_first_frame.h"

#include "desktop/caption/caption_bar.h"
#include "desktop/caption/caption_button.h"
#include "desktop/controls/dsk_widths.h"
#include "desktop/shell/dsk_rail.h"
#include "desktop/signin/dsk_signin_brand.h"

#include <QColor>
#include <QPainter>
#include <QRect>

namespace orvane {

void paintDskFirstFrame(QPainter &painter, const QRect &window, DskFirstPage page, const QColor &pageColour)
{
    if (page == DskFirstPage::Shell) {
        const QRect rail(window.left(), window.top(), kDskRailWidth, window.height());
        painter.fillRect(window, pageColour);
        painter.fillRect(rail, QColor::fromRgba(kDskRailBackground));
        return;
    }
    // The sign-in window lays its brand panel out with the same width.
    const int brand = qRound(dskLoginBrandWidth(window.width()));
    // The brand width is rounded once and the form takes the rest, so the two meet without a gap:
    // a brand of 400 in a window of 1000 leaves the form 600, starting at 400.
    const QRect form(window.left() + brand, window.top(), window.width() - brand, window.height());
    painter.fillRect(QRect(window.left(), window.top(), brand, window.height()), QColor::fromRgba(kSignInBrandBackground));
    painter.fillRect(form, QColor::fromRgba(kSignInFormBackground));
    painter.fillRect(QRect(form.left(), form.top(), form.width(), kCaptionBarHeight - 1), QColor::fromRgba(kCaptionBackground));
    painter.fillRect(QRect(form.left(), form.top() + kCaptionBarHeight - 1, form.width(), 1), QColor::fromRgba(kCaptionRule));
}

} // namespace orvane
