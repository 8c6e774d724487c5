/*
 * Builds a search field whose matching entries are listed in a panel that opens when the field
 * gains the focus. Typing, new options, focus changes and picks all end in rebuild(), which drops
 * the rows and makes new ones from options_, the field text and open_. A row carries an index into
 * options_, so its press leads to pick(), which reports the value, clears the field and closes the
 * panel. The query callback runs before the rebuild, so options it sets synchronously are already
 * listed.
 */
#include "desktop/controls/dsk_filter_dropdown.h"

#include "ui/theme/ovix_theme.h"
#include "desktop/controls/dsk_fuzzy_hit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Sizes in logical pixels. The painting code and the layout margins both read them, so the
// magnifier, the text and the row padding move together when one is changed.
constexpr int kFilterFieldHeight = 32;
constexpr int kFilterFieldPadX = 10;
constexpr double kFilterRadius = 8;
constexpr int kFilterGlyphSide = 14;
constexpr int kFilterGlyphGap = 6;
constexpr int kFilterPanelGap = 4;
constexpr int kFilterRowPadX = 10;
constexpr int kFilterRowPadY = 8;

QFont filterFont(int pixelSize)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    return font;
}

// The field's rounded fill with a magnifier of our own at its left.
class DskFilterFieldRow final : public QWidget
{
public:
    DskFilterFieldRow(const SkinPalette &palette, QWidget *parent) : QWidget(parent), palette_(palette)
    {
        setFixedHeight(kFilterFieldHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_.neutralFill);
        painter.drawRoundedRect(QRectF(rect()), kFilterRadius, kFilterRadius);
        // Magnifier: a ring and a handle inside the 14 px glyph box.
        const QRectF box(kFilterFieldPadX, (height() - kFilterGlyphSide) / 2.0, kFilterGlyphSide, kFilterGlyphSide);
        QPen pen(palette_.textHint, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(box.left() + 1.5, box.top() + 1.5, 8.5, 8.5));
        painter.drawLine(QPointF(box.left() + 9, box.top() + 9), QPointF(box.right() - 1.5, box.bottom() - 1.5));
    }

private:
    // Held by reference, so the palette must outlive the widget; a change to it shows at the next
    // paint.
    const SkinPalette &palette_;
};

// One entry of the panel; a press picks it.
class DskFilterOptionRow final : public QWidget
{
public:
    DskFilterOptionRow(const QString &label, const SkinPalette &palette, std::function<void()> onPress, QWidget *parent)
        : QWidget(parent), label_(label), palette_(palette), onPress_(std::move(onPress))
    {
        setObjectName(QStringLiteral("dsk-filter-option-") + label);
        setAccessibleName(label);
        setFont(filterFont(14));
        setFocusPolicy(Qt::NoFocus); // the field keeps the focus until the pick
        setCursor(Qt::PointingHandCursor);
        // One text line plus 8 px above and below, the same padding paintEvent takes off, so the
        // line fits the box exactly.
        setFixedHeight(QFontMetrics(font()).height() + 2 * kFilterRowPadY);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (pressed_)
            painter.fillRect(rect(), palette_.neutralFill);
        painter.setPen(palette_.textPrimary);
        const QRect box = rect().adjusted(kFilterRowPadX, kFilterRowPadY, -kFilterRowPadX, -kFilterRowPadY);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font()).elidedText(label_, Qt::ElideRight, box.width()));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        pressed_ = true;
        update();
        onPress_(); // the panel is rebuilt later; this row goes with deleteLater
    }

    void mouseReleaseEvent(QMouseEvent *) override
    {
        pressed_ = false;
        update();
    }

private:
    QString label_;
    const SkinPalette &palette_;
    std::function<void()> onPress_;
    bool pressed_ = false;
};

// The panel's surface, one-pixel border and rounded corners.
class DskFilterPanel final : public QWidget
{
public:
    DskFilterPanel(const SkinPalette &palette, QWidget *parent) : QWidget(parent), palette_(palette) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette_.divider, 1));
        painter.setBrush(palette_.surface);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole border inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFilterRadius, kFilterRadius);
    }

private:
    const SkinPalette &palette_;
};

} // namespace

QList<qsizetype> dskShownOptions(const QList<DskFilterOption> &options, const QString &text)
{
    QList<qsizetype> shown;
    // Blank text is decided here because dskFuzzyHit matches nothing for a blank query, which
    // would leave the list empty.
    const bool all = text.trimmed().isEmpty();
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (all || dskFuzzyHit(text, {options.at(i).label, options.at(i).secondary}))
            shown.append(i);
    }
    return shown;
}

DskFilterDropdown::DskFilterDropdown(const SkinPalette &palette, const QString &fieldKey, const QString &hint,
                                     QWidget *parent)
    : QWidget(parent), palette_(&palette)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFilterPanelGap);

    auto *fieldRow = new DskFilterFieldRow(palette, this);
    auto *fieldLine = new QHBoxLayout(fieldRow);
    // The left margin of 10 + 14 + 6 = 30 px keeps the text clear of the magnifier, which the row
    // paints at x 10 to 24.
    fieldLine->setContentsMargins(kFilterFieldPadX + kFilterGlyphSide + kFilterGlyphGap, 0, kFilterFieldPadX, 0);
    field_ = new QLineEdit(fieldRow);
    field_->setObjectName(fieldKey);
    field_->setAccessibleName(hint);
    field_->setPlaceholderText(hint);
    field_->setFrame(false);
    field_->setTextMargins(0, 0, 0, 0);
    field_->setFont(filterFont(12));
    field_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Qt draws the caret in the text colour; there is no separate caret colour without a style sheet.
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Text, palette.textPrimary);
    colours.setColor(QPalette::PlaceholderText, palette.textHint);
    // A transparent base lets the rounded fill painted by the row show through the line edit.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Highlight, palette.accentText);
    field_->setPalette(colours);
    // Focus changes reach the dropdown as events of the field, so it filters them to open and
    // close the panel.
    field_->installEventFilter(this);
    fieldLine->addWidget(field_);
    column->addWidget(fieldRow);

    panel_ = new DskFilterPanel(palette, this);
    rows_ = new QVBoxLayout(panel_);
    // The 1 px margin keeps the rows off the border the panel paints.
    rows_->setContentsMargins(1, 1, 1, 1);
    rows_->setSpacing(0);
    panel_->hide();
    column->addWidget(panel_);
    // Takes up the spare height, so the field stays at the top when the panel is hidden or short.
    column->addStretch(1);

    // This also fires for the clear() in pick(), so after a pick with text in the field the query
    // callback hears an empty text.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (onQuery_)
            onQuery_(text);
        rebuild();
    });
}

void DskFilterDropdown::setOptions(QList<DskFilterOption> options)
{
    options_ = std::move(options);
    rebuild();
}

void DskFilterDropdown::pick(qsizetype index)
{
    if (index < 0 || index >= options_.size())
        return;
    // Copied before the callback, which may call setOptions and so replace the entry this value
    // comes from.
    const QVariant value = options_.at(index).value;
    if (onPick_)
        onPick_(value);
    // Clearing a filled field and losing the focus each run a rebuild of their own. The rows they
    // drop are only scheduled for deletion, so the pressed row outlives the handler it is still
    // running.
    field_->clear();
    field_->clearFocus();
    open_ = false; // also when the window had no focus to lose
    rebuild();
}

bool DskFilterDropdown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        open_ = event->type() == QEvent::FocusIn;
        rebuild();
    }
    // The focus event is only observed: the base filter lets it through, so the field still
    // handles it.
    return QWidget::eventFilter(watched, event);
}

void DskFilterDropdown::rebuild()
{
    while (QLayoutItem *item = rows_->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // Deferred deletion leaves the widget alive until control is back in the event loop,
            // so it is hidden now to keep it from showing along with the new rows.
            row->hide();
            row->deleteLater(); // a row may be the one whose press got us here
        }
        // takeAt gives up the layout item, and deleting that item does not delete its widget; the
        // two need separate disposal.
        delete item;
    }
    panel_->setVisible(open_);
    if (!open_)
        return;
    const QList<qsizetype> shown = dskShownOptions(options_, field_->text());
    for (const qsizetype index : shown) {
        // The row keeps the index rather than the entry. setOptions rebuilds at once, so a shown
        // row never points into a replaced list.
        auto *row = new DskFilterOptionRow(options_.at(index).label, *palette_, [this, index] { pick(index); }, panel_);
        rows_->addWidget(row);
        row->show();
    }
    // Reached for a query without hits and for an empty option list alike; the line shown is a
    // plain label that cannot be picked.
    if (shown.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("没有匹配"), panel_);
        empty->setObjectName(QStringLiteral("dsk-filter-empty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setFont(filterFont(12));
        empty->setContentsMargins(kFilterRowPadX, kFilterRowPadY, kFilterRowPadX, kFilterRowPadY);
        QPalette colours = empty->palette();
        colours.setColor(QPalette::WindowText, palette_->textHint);
        empty->setPalette(colours);
        rows_->addWidget(empty);
        empty->show();
    }
}

} // namespace orvane
