/*
 * Builds the list of social entries as self-painted rows and keeps them current in place. The rail
 * makes one row for each entry, hands it the matching live count and routes its click to the
 * select action with the entry's id. A count change makes the row update its badge or dot, move it
 * and repaint, since the room for the label depends on it. A click does not mark a row by itself:
 * the highlight changes when setChosen() is called. Rows are found again by object name.
 */
#include "desktop/panes/social/dsk_social_rail.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/social/dsk_social_icons.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {
constexpr int kSocialRowHeight = 48;
constexpr int kSocialIcon = 20;
constexpr int kSocialDot = 8;
constexpr int kSocialPadLeft = 16;
constexpr int kSocialPadRight = 12;
constexpr int kSocialChevron = 14;
constexpr QRgb kSocialIdleIcon = 0xFF8A8A8F;

QFont dskSocialFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void dskSocialColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// A square that paints one icon in one colour.
class DskSocialIcon final : public QWidget
{
public:
    DskSocialIcon(const QString &id, QWidget *parent) : QWidget(parent), id_(id)
    {
        setObjectName(QStringLiteral("dsk-social-icon-") + id);
        setFixedSize(kSocialIcon, kSocialIcon);
        // Lets clicks on the icon reach the row, which handles the mouse; the dot and the badge
        // label do the same.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColour(const QColor &colour)
    {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintDskSocialIcon(painter, id_, QRectF(rect()), colour_);
    }

private:
    QString id_;
    QColor colour_;
};

// The notices row's red dot.
class DskSocialDot final : public QWidget
{
public:
    DskSocialDot(const QString &key, QWidget *parent) : QWidget(parent)
    {
        setObjectName(key);
        setFixedSize(kSocialDot, kSocialDot);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OvixColors::danger());
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

// Keeps the palette by address and reads it on later paints, so the palette must outlive the row.
DskSocialRow::DskSocialRow(const SkinPalette &palette, const DskSocialEntry &entry, QPointer<DskLiveCount> count,
                           std::function<void()> onClick, QWidget *parent)
    : QWidget(parent), palette_(&palette), entry_(entry), onClick_(std::move(onClick))
{
    // DskSocialRail finds rows by this name, so the prefix must match the one in setChosen() and
    // row().
    setObjectName(QStringLiteral("dsk-social-") + entry.id);
    setAccessibleName(entry.label);
    setFixedHeight(kSocialRowHeight);
    setCursor(Qt::PointingHandCursor);
    icon_ = new DskSocialIcon(entry.id, this);
    const QString badgeKey = QStringLiteral("dsk-social-") + entry.id;
    if (entry.badge == DskSocialBadge::count) {
        badge_ = new QLabel(this);
        badge_->setObjectName(badgeKey + QStringLiteral("-badge"));
        badge_->setTextFormat(Qt::PlainText);
        badge_->setFont(dskSocialFont(12, QFont::DemiBold));
        badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dskSocialColour(badge_, palette.danger);
    } else if (entry.badge == DskSocialBadge::dot) {
        dot_ = new DskSocialDot(badgeKey + QStringLiteral("-dot"), this);
    }
    // The signal reports only later changes, so the current value is applied at once. Without a
    // count, 0 hides the badge or dot.
    if (count && entry.badge != DskSocialBadge::none) {
        connect(count, &DskLiveCount::valueChanged, this, [this](int value) { follow(value); });
        follow(count->value());
    } else {
        follow(0);
    }
    // Gives the icon its idle colour; until this call its colour is unset.
    setChosen(false);
}

void DskSocialRow::follow(int count)
{
    if (badge_) {
        badge_->setText(dskSocialBadgeText(count));
        // The badge takes its new text's width before place() right-aligns it; 9 growing to 10
        // moves its left edge.
        badge_->adjustSize();
        badge_->setVisible(!badge_->text().isEmpty());
    }
    if (dot_)
        dot_->setVisible(dskSocialDotShown(count));
    place();
    // The label is painted, not a child widget, so the row must repaint to elide it against the
    // new badge.
    update();
}

void DskSocialRow::setChosen(bool chosen)
{
    chosen_ = chosen;
    // icon_ is declared as a plain QWidget; the cast holds because the constructor puts nothing
    // but a DskSocialIcon there.
    static_cast<DskSocialIcon *>(icon_)->setColour(chosen ? palette_->accent : QColor::fromRgba(kSocialIdleIcon));
    update();
}

// Left to right: icon, a gap of 10, the label, the badge, the chevron.
void DskSocialRow::place()
{
    icon_->move(kSocialPadLeft, (height() - kSocialIcon) / 2);
    // The right edge of the badge or dot, 6 left of the chevron: in a row 240 wide it is 240 - 12
    // - 14 - 6 = 208, and the dot starts at 200.
    const int right = width() - kSocialPadRight - kSocialChevron - 6;
    if (badge_)
        badge_->move(right - badge_->width(), (height() - badge_->height()) / 2);
    if (dot_)
        dot_->move(right - kSocialDot, (height() - kSocialDot) / 2);
}

void DskSocialRow::resizeEvent(QResizeEvent *)
{
    // The constructor places the parts before the layout has given the row its width, so they are
    // placed again here.
    place();
}

void DskSocialRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, width(), 1), palette_->divider);
    const QRectF chevron(width() - kSocialPadRight - kSocialChevron, (height() - kSocialChevron) / 2.0, kSocialChevron,
                         kSocialChevron);
    paintDskSocialChevron(painter, chevron, QColor::fromRgba(0xFFB2B2B2));
    // The label ends 8 before a visible badge or dot, else 6 before the chevron. At width 240 it
    // starts at 46 and has 162 to fill, or 146 beside a dot.
    double right = chevron.left() - 6;
    if (badge_ && badge_->isVisible())
        right = badge_->x() - 8;
    else if (dot_ && dot_->isVisible())
        right = dot_->x() - 8;
    const QFont font = dskSocialFont(13, chosen_ ? QFont::DemiBold : QFont::Normal);
    const double left = kSocialPadLeft + kSocialIcon + 10;
    const QRectF text(left, 0, qMax(0.0, right - left), height());
    painter.setFont(font);
    painter.setPen(chosen_ ? palette_->accent : palette_->textPrimary);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(entry_.label, Qt::ElideRight, text.width()));
}

void DskSocialRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
        onClick_();
}

DskSocialRail::DskSocialRail(const SkinPalette &palette, std::optional<QString> chosen,
                             std::function<void(const QString &)> onSelect, DskSocialCounts counts, QWidget *parent)
    : QScrollArea(parent), onSelect_(std::move(onSelect))
{
    setObjectName(QStringLiteral("dsk-social-rail"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so rows resize and shorten their labels instead of
    // scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette colours = content->palette();
    colours.setColor(QPalette::Window, palette.pageBg);
    content->setPalette(colours);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const DskSocialEntry &entry : dskSocialEntries()) {
        QPointer<DskLiveCount> count = entry.id == QStringLiteral("moments") ? counts.moments
                                       : entry.id == QStringLiteral("news")  ? counts.news
                                       : entry.id == QStringLiteral("notices") ? counts.notices
                                                                              : nullptr;
        const QString id = entry.id;
        // Reads onSelect_ at click time, so setOnSelect() also serves rows already built.
        auto *row = new DskSocialRow(palette, entry, count, [this, id] {
            if (onSelect_)
                onSelect_(id);
        });
        rows_.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    setWidget(content);
    setChosen(chosen);
}

void DskSocialRail::setChosen(const std::optional<QString> &chosen)
{
    // No choice, or an id without a row, clears the highlight everywhere; the test for a value
    // comes first so that an empty optional is not read.
    for (DskSocialRow *row : std::as_const(rows_))
        row->setChosen(chosen && row->objectName() == QStringLiteral("dsk-social-") + *chosen);
}

DskSocialRow *DskSocialRail::row(const QString &id) const
{
    for (DskSocialRow *row : rows_) {
        if (row->objectName() == QStringLiteral("dsk-social-") + id)
            return row;
    }
    return nullptr;
}

} // namespace orvane

#include "moc_dsk_social_rail.cpp"
