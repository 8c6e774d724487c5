/*
 * Gathers the fonts and colours for chat rows from the theme into one plain ChatRowStyle, and
 * picks the colour beneath the message list.
 */
#include "chat/rows/chat_row_style.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

namespace orvane {

ChatRowStyle ChatRowStyle::of(const OvixTheme &theme)
{
    // windowHeight is not set here and stays 0, meaning unknown; chatRowVideoBody then reckons
    // with 800.
    ChatRowStyle style;
    style.body = theme.font(OvixTextRole::bodyLarge);
    style.small = theme.font(OvixTextRole::bodySmall);
    // Title and footer start as copies of the body and small fonts, so they keep the theme's
    // family and differ just in weight or pixel size.
    style.title = style.body;
    style.title.setWeight(QFont::DemiBold);
    style.footer = style.small;
    style.footer.setPixelSize(12);
    const AppColors colours = AppColors::of(theme);
    const SkinPalette &palette = colours.palette();
    style.textPrimary = palette.textPrimary;
    style.textSecondary = palette.textSecondary;
    style.textHint = palette.textHint;
    style.accent = palette.accent;
    style.danger = palette.danger;
    style.neutralFill = palette.neutralFill;
    style.surface = palette.surface;
    style.onAccent = palette.onAccent;
    style.ownBubble = colours.ownBubbleBg();
    style.peerBubble = colours.peerBubbleBg();
    style.ownText = colours.ownBubbleFg();
    style.peerText = colours.peerBubbleFg();
    style.link = palette.link;
    return style;
}

QColor chatListGround(const OvixTheme &theme, bool desktop)
{
    return desktop ? QColor::fromRgb(0xFFFAFAFA) : AppColors::of(theme).chatBg();
}

} // namespace orvane
