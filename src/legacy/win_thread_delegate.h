#pragma once

#include "desktop/shell/win_avatar_look.h"
#include "desktop/shell/win_skin_spec.h"
#include "ui/theme/ovix_theme.h"

#include <QRectF>
#include <QStyledItemDelegate>
#include <optional>

namespace orvane {

struct WinThreadView;

// Where the parts of one list row go, for a row of this width in this skin.
struct WinThreadRowLayout
{
    QRectF fill;   // the highlight (the floating rounded row in the soft look)
    QRectF avatar;
    QRectF text;   // both lines, right of the avatar
    double lineGap = 4;
};
WinThreadRowLayout winThreadRowLayout(const WinSkinSpec &skin, double width);

// The unread pill: at least 16 high and 8 wide, 5 inset at the sides of the text.
QSizeF winUnreadPillSize(double textWidth, double textHeight);

// Paints a letter avatar (or the picture once loaded) as the desktop skins draw it.
void paintWinAvatar(QPainter &painter, const WinSkinSpec &skin, const QRectF &box, const WinAvatarSpec &spec);

// Paints the legacy shell's conversation rows; the selected key comes from the shell.
class WinThreadDelegate final : public QStyledItemDelegate
{
public:
    WinThreadDelegate(OvixTheme theme, QObject *parent = nullptr);

    void setSelectedKey(std::optional<QString> key) { selectedKey_ = std::move(key); }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OvixTheme theme_;
    std::optional<QString> selectedKey_;
};

} // namespace orvane
