/*
 * Builds the dark brand panel and the two-tab mode switch of the sign-in window. The brand column
 * is a free function, so another panel can fill its own layout with the same mark and lines. In
 * the switch, the segment paints the white pill and each tab paints its fill and text over it. A
 * click goes out through the callback, and the highlight follows setSelected.
 */
#include "desktop/signin/dsk_signin_brand.h"

#include "ui/kit/brand_mark.h"
#include "ui/theme/ovix_theme.h"
#include "core/base/brand.h"
#include "desktop/caption/caption_bar.h"
#include "desktop/caption/caption_drag.h"
#include "desktop/ports/dsk_window_memory.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QRgb kSignInTabFill = 0xFF00C375;
constexpr QRgb kSignInTabIdleText = 0xFF6A6A6A;
constexpr QRgb kSignInSegmentBorder = 0xFFE3E3E6;

// Makes one centred white line of text. A spacing of 0 leaves the font's own letter spacing alone;
// other values are absolute pixels, so 1.12 at 28 pixels adds 4% of the font size after each
// letter.
QLabel *brandLine(const QString &text, int pixels, double spacing, bool semibold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixels);
    if (spacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette colours = label->palette();
    // QLabel draws plain text in the WindowText role, so this entry alone turns the line white on
    // the dark panel.
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    return label;
}

// One tab of the segment: a flat button whose look the segment paints.
class DskSignInTab : public QAbstractButton
{
public:
    DskSignInTab(const QString &text, const QString &key, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setObjectName(key);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(DskSignInSegment::kTabHeight);
    }
    // Set by the segment, which must also call update(), since writing the field does not repaint
    // the tab.
    bool chosen = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(kSignInTabFill));
            // Half the height gives round ends: a tab 32 high gets a radius of 16. A tab that is
            // not chosen skips the fill and lets the white pill show through.
            const double radius = height() / 2.0;
            painter.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        QFont font;
        font.setFamilies(ovixFontFamilies());
        font.setPixelSize(14);
        font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(chosen ? QColor(Qt::white) : QColor::fromRgba(kSignInTabIdleText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

DskSignInBrand::DskSignInBrand(std::shared_ptr<DskWindowMemory> window, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-login-brand"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kBottomInset);
    column->setSpacing(0);

    auto *strip = new QWidget;
    strip->setFixedHeight(kStripHeight);
    // The callback captures the shared pointer by value, which keeps the window memory alive for
    // as long as the callback exists.
    column->addWidget(dskWindowDragArea(window, strip, [window] { window->toggleMaximize(); },
                                        QStringLiteral("dsk-login-brand-drag"), this));
    dskAddBrandColumn(*column, this);
}

void dskAddBrandColumn(QVBoxLayout &column, QWidget *owner)
{
    const Brand &brand = Brand::current();
    column.addStretch(1);
    column.addWidget(new BrandMark(DskSignInBrand::kMarkSize, Qt::white, owner), 0, Qt::AlignHCenter);
    column.addSpacing(22);
    column.addWidget(brandLine(brand.welcomeName, 28, 1.12, true, owner));
    column.addSpacing(8);
    column.addWidget(brandLine(brandLockupSecondary(brand), 14, 5.88, false, owner));
    column.addSpacing(12);
    column.addWidget(brandLine(brandSlogan(), 14, 0, false, owner));
    column.addStretch(1);
    column.addWidget(brandLine(brand.copyright, 12, 0, false, owner));
}

void DskSignInBrand::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(kSignInBrandBackground));
}

DskSignInSegment::DskSignInSegment(QWidget *parent) : QWidget(parent)
{
    // The inset is added above and below the tabs: 32 + 2 * 4 makes the pill 40 high.
    setFixedSize(kWidth, kTabHeight + 2 * kInset);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(0);
    const QString texts[2] = {QStringLiteral("扫码登录"), QStringLiteral("账号密码")};
    const QString keys[2] = {QStringLiteral("dsk-login-tab-qr"), QStringLiteral("dsk-login-tab-password")};
    for (int i = 0; i < 2; ++i) {
        auto *tab = new DskSignInTab(texts[i], keys[i], this);
        // A click reports its index and changes nothing here, so the owner can refuse a switch.
        // Clicking the tab already chosen reports too.
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            if (onTab_)
                onTab_(i);
        });
        // Equal stretch splits the inner width evenly: 280 less two insets of 4 leaves 272, or 136
        // for each tab.
        row->addWidget(tab, 1);
        tabs_[i] = tab;
    }
    // Runs after the loop because setSelected dereferences both entries of tabs_.
    setSelected(0);
}

void DskSignInSegment::setSelected(int index)
{
    selected_ = index;
    for (int i = 0; i < 2; ++i) {
        // The header knows the tabs as plain QWidget pointers because their class is local to this
        // file. The cast holds as long as the constructor stores nothing but DskSignInTab here.
        auto *tab = static_cast<DskSignInTab *>(tabs_[i]);
        tab->chosen = i == index;
        tab->update();
    }
}

// Disabled tabs take no clicks but look the same, as their painting does not consult the enabled
// state.
void DskSignInSegment::setEnabledTabs(bool enabled)
{
    for (QWidget *tab : tabs_)
        tab->setEnabled(enabled);
}

void DskSignInSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(kSignInSegmentBorder), 1));
    painter.setBrush(Qt::white);
    // Moving each edge in by half a pixel centres the 1-pixel pen on whole pixels and keeps the
    // border inside the widget. At 280 by 40 the pill is 279 by 39, with a radius of 19.5.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

} // namespace orvane
