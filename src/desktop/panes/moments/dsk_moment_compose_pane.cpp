/*
 * Lays out the compose screen and keeps it in step with a DskMomentComposeState. Input goes to the
 * state through pick, remove, setVisibility and submit; the state answers with its changed signal,
 * and render then copies everything back into the widgets. The text is the exception: it lives in
 * the edit field and is handed over only on submit. Thumbnails are rebuilt on each render and
 * placed by a small wrapping container, which works out its height from its width.
 */
#include "desktop/panes/moments/dsk_moment_compose_pane.h"

#include "ui/kit/ovix_button.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/moments/dsk_moment_chrome.h"
#include "desktop/panes/moments/dsk_moment_icons.h"
#include "desktop/panes/moments/dsk_moment_image.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {

// Children of one size in rows that wrap, 8 px apart both ways.
class DskMomentFlow final : public QWidget
{
public:
    explicit DskMomentFlow(int side) : side_(side)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Takes over the given widgets and drops the earlier ones. The old ones are hidden at once but
    // deleted later, because a click on a thumbnail's remove button leads here while that button
    // is still emitting its signal; deleting it directly would destroy the sender under its own
    // call.
    void setItems(const QList<QWidget *> &items)
    {
        for (QWidget *old : std::as_const(items_)) {
            old->hide();
            old->deleteLater();
        }
        items_ = items;
        for (QWidget *item : items) {
            item->setParent(this);
            // setParent leaves a widget hidden, so each item has to be shown again.
            item->show();
        }
        place();
        // The number of rows may have changed, so the layout has to ask for the height again.
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The last tile in a row needs no gap after it, hence the added 8. With a side of 72 and a
        // width of 400 this gives 408 / 80 = 5 tiles, which use 392 pixels.
        const int perRow = std::max(1, (width + 8) / (side_ + 8));
        const int rows = (int(items_.size()) + perRow - 1) / perRow;
        // Seven tiles at five per row make (7 + 4) / 5 = 2 rows, so 2 * 72 + 8 = 152 pixels. With
        // no items the height is 0.
        return rows <= 0 ? 0 : rows * side_ + (rows - 1) * 8;
    }
    QSize sizeHint() const override { return QSize(5 * (side_ + 8), heightForWidth(5 * (side_ + 8))); }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        // Has to match the count in heightForWidth, or the rows would not fit the height the
        // layout granted. At five per row with a side of 72, index 7 lands in column 2 of row 1,
        // at 160, 80.
        const int perRow = std::max(1, (width() + 8) / (side_ + 8));
        for (int i = 0; i < items_.size(); ++i)
            items_.at(i)->setGeometry((i % perRow) * (side_ + 8), (i / perRow) * (side_ + 8), side_, side_);
    }

    int side_;
    QList<QWidget *> items_;
};

namespace {

// The add tile and the visibility choices: painted buttons with an icon.
class DskMomentChoice final : public QAbstractButton
{
public:
    // An empty label makes the tall variant with only a centred icon; with a label the icon and
    // text share a lower row. Buttons are checkable by default, so a caller that wants a plain
    // push must switch that off.
    DskMomentChoice(const SkinPalette &palette, DskMomentIcon icon, const QString &label)
        : palette_(palette), icon_(icon)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setCheckable(true);
        QFont small = font();
        small.setPixelSize(14);
        setFont(small);
        setMinimumHeight(label.isEmpty() ? 72 : 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = isChecked() ? palette_.accentSoft : palette_.neutralFill;
        // A checked or disabled button shows no hover. A factor below 100 makes darker() lighten,
        // so on a dark palette the fill gets brighter and on a light one slightly darker.
        if (underMouse() && isEnabled() && !isChecked())
            fill = fill.darker(palette_.isDark() ? 70 : 106);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // Disabled is tested first, so a checked choice also goes grey while it cannot be pressed.
        const QColor iconColour = !isEnabled() ? palette_.textHint
                                  : isChecked() ? palette_.accent
                                                : palette_.textSecondary;
        if (text().isEmpty()) {
            paintDskMomentIcon(painter, icon_, QRectF(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28), iconColour);
            return;
        }
        const int labelWidth = QFontMetrics(font()).horizontalAdvance(text());
        // Centres icon, gap and label as one group. At a width of 200 and a label of 28, left is
        // (200 - 50) / 2 = 75 and the text starts at 97.
        const double left = (width() - 16 - 6 - labelWidth) / 2.0;
        paintDskMomentIcon(painter, icon_, QRectF(left, height() / 2.0 - 8, 16, 16), iconColour);
        painter.setPen(isEnabled() ? palette_.textPrimary : palette_.textHint);
        painter.drawText(QRectF(left + 22, 0, labelWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    // Held by reference, so the palette has to outlive the button.
    const SkinPalette &palette_;
    DskMomentIcon icon_;
};

QLabel *dskComposeHeading(const SkinPalette &palette, const QString &text)
{
    return dskMomentLabel(text, QString(), 14, palette.textPrimary, true);
}

} // namespace

// The palette is kept by reference and must outlive the pane. The state is a child of the pane and
// takes over the board and the published callback, while back_ stays here. Every widget has to
// exist before the closing render() call, which writes to nearly all of them.
DskMomentComposePane::DskMomentComposePane(const SkinPalette &palette, DskMomentsBoard board,
                                           std::function<void()> back, std::function<void()> published,
                                           QWidget *parent)
    : QWidget(parent), palette_(palette), state_(new DskMomentComposeState(std::move(board), std::move(published), this)),
      back_(std::move(back))
{
    setObjectName(QStringLiteral("dsk-moment-compose-pane"));
    dskMomentFill(this, palette.pageBg);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *backButton = new DskMomentIconButton(DskMomentIcon::back, QString(), palette.textPrimary, 20);
    backButton->setObjectName(QStringLiteral("dsk-moment-compose-back"));
    backButton->setToolTip(QStringLiteral("返回"));
    backButton->setAccessibleName(QStringLiteral("返回"));
    backButton->setFixedSize(36, 36);
    backButton_ = backButton;
    // Leaving is refused while the state is locked, even though render also disables the button
    // then.
    connect(backButton, &QAbstractButton::clicked, this, [this] {
        if (!state_->locked() && back_)
            back_();
    });
    column->addWidget(new DskMomentBar(palette, QStringLiteral("发布动态"), backButton));

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dsk-moment-compose"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, which the wrapping thumbnails and the rows
    // below depend on.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    dskMomentFill(content, palette.pageBg);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(0);

    field_ = new QPlainTextEdit;
    field_->setObjectName(QStringLiteral("dsk-moment-compose-text"));
    field_->setPlaceholderText(QStringLiteral("这一刻的想法…"));
    field_->setFrameShape(QFrame::NoFrame);
    QFont font = field_->font();
    font.setPixelSize(14);
    field_->setFont(font);
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Base, palette.neutralFill);
    colours.setColor(QPalette::Text, palette.textPrimary);
    colours.setColor(QPalette::PlaceholderText, palette.textHint);
    field_->setPalette(colours);
    const int line = QFontMetrics(font).lineSpacing();
    field_->setMinimumHeight(line * 5 + 16);
    field_->setMaximumHeight(line * 12 + 16);
    field_->setFixedHeight(line * 6 + 16);
    body->addWidget(field_);
    counter_ = dskMomentLabel(QStringLiteral("0/2000"), QStringLiteral("dsk-moment-compose-count"), 12,
                              palette.textHint);
    counter_->setAlignment(Qt::AlignRight);
    body->addWidget(counter_);
    // Cuts overlong input, pasted text included. setPlainText fires this signal again, and that
    // inner call writes the counter, so the outer one only returns. The cursor is moved because
    // setPlainText puts it at the start. The size counts UTF-16 units, so many emoji count as two.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = field_->toPlainText();
        if (text.size() > DskMomentComposeState::kTextLimit) {
            field_->setPlainText(text.left(DskMomentComposeState::kTextLimit));
            field_->moveCursor(QTextCursor::End);
            return;
        }
        counter_->setText(QString::number(text.size()) + QStringLiteral("/2000"));
    });

    body->addSpacing(16);
    body->addWidget(dskComposeHeading(palette, QStringLiteral("图片（最多 9 张）")));
    body->addSpacing(8);
    thumbs_ = new DskMomentFlow(kThumbSide);
    body->addWidget(thumbs_);

    // Bar and text share one box, so render hides both, with their top margin, in a single call.
    progressBox_ = new QWidget;
    auto *progressColumn = new QVBoxLayout(progressBox_);
    progressColumn->setContentsMargins(0, 12, 0, 0);
    progressColumn->setSpacing(6);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("dsk-moment-upload"));
    // Steps of a thousandth let the bar move more finely than the whole percents in the text.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progressColumn->addWidget(progress_);
    progressText_ = dskMomentLabel(QString(), QStringLiteral("dsk-moment-upload-text"), 12, palette.textSecondary);
    progressColumn->addWidget(progressText_);
    body->addWidget(progressBox_);

    body->addSpacing(20);
    body->addWidget(dskComposeHeading(palette, QStringLiteral("可见性")));
    body->addSpacing(8);
    auto *visRow = new QHBoxLayout;
    visRow->setSpacing(8);
    visPublic_ = new DskMomentChoice(palette, DskMomentIcon::world, QStringLiteral("公开"));
    visPublic_->setObjectName(QStringLiteral("dsk-moment-vis-public"));
    visSelf_ = new DskMomentChoice(palette, DskMomentIcon::lock, QStringLiteral("仅自己"));
    visSelf_->setObjectName(QStringLiteral("dsk-moment-vis-self"));
    // A checkable button has already toggled itself when clicked arrives. Pressing the choice that
    // is already active unchecks it, and setVisibility then reports no change, so the direct
    // render() is what restores the check mark.
    connect(visPublic_, &QAbstractButton::clicked, this, [this] {
        state_->setVisibility(QStringLiteral("public"));
        render();
    });
    connect(visSelf_, &QAbstractButton::clicked, this, [this] {
        state_->setVisibility(QStringLiteral("self"));
        render();
    });
    visRow->addWidget(visPublic_, 1);
    visRow->addWidget(visSelf_, 1);
    body->addLayout(visRow);
    body->addSpacing(8);
    visHint_ = dskMomentLabel(QString(), QStringLiteral("dsk-moment-vis-hint"), 12, palette.textHint);
    body->addWidget(visHint_);
    body->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    error_ = dskMomentLabel(QString(), QStringLiteral("dsk-moment-compose-error"), 13, QColor::fromRgba(kDskMomentRed));
    error_->setWordWrap(true);
    error_->setContentsMargins(16, 0, 16, 4);
    // Added to the outer column, not the scrolled body, so an error stays in view above the post
    // button.
    column->addWidget(error_);

    OvixButtonLook look{OvixButtonVariant::filled};
    look.background = palette.accent;
    look.foreground = palette.onAccent;
    look.expand = true;
    look.cornerRadius = 8;
    submit_ = new OvixButton(ovixBuildTheme(palette), QStringLiteral("发布"), look);
    submit_->setKey(QStringLiteral("dsk-moment-compose-submit"));
    // Reads the field at the moment of the press. The returned task is dropped: a QCoro task
    // starts with the call and runs on without a holder.
    submit_->setAction([this] { state_->submit(field_->toPlainText()); });
    auto *submitRow = new QHBoxLayout;
    submitRow->setContentsMargins(16, 8, 16, 16);
    submitRow->addWidget(submit_);
    column->addLayout(submitRow);

    connect(state_, &DskMomentComposeState::changed, this, [this] { render(); });
    render();
}

// Builds one tile from the draft's own bytes, so no download is needed. The captured position is
// an index into the drafts and stays right because each change of the list reports changed() and
// the tiles are built anew.
QWidget *DskMomentComposePane::thumb(int position, const DskMomentDraftMedia &draft)
{
    auto *image = new DskMomentImage(palette_, 8);
    image->setBytes(draft.bytes);
    image->setObjectName(QStringLiteral("dsk-moment-compose-thumb-") + QString::number(position));
    auto *remove = new DskMomentIconButton(DskMomentIcon::close, QString(), palette_.onAccent, 12, image);
    remove->setObjectName(QStringLiteral("dsk-moment-compose-remove-") + QString::number(position));
    remove->setToolTip(QStringLiteral("移除图片"));
    remove->setAccessibleName(QStringLiteral("移除图片"));
    remove->setBadge(QColor::fromRgba(kDskMomentRed));
    // Top right corner: with a side of 72 the button starts at x = 44. It is a child of the image
    // and goes with it.
    remove->setGeometry(kThumbSide - 28, 0, 28, 28);
    remove->setEnabled(!state_->locked());
    connect(remove, &QAbstractButton::clicked, this, [this, position] { state_->remove(position); });
    return image;
}

QWidget *DskMomentComposePane::addTile()
{
    auto *tile = new DskMomentChoice(palette_, DskMomentIcon::add, QString());
    // Left checkable, the tile would turn to the accent colours after a click.
    tile->setCheckable(false);
    tile->setObjectName(QStringLiteral("dsk-moment-compose-pick"));
    tile->setToolTip(QStringLiteral("添加图片"));
    tile->setAccessibleName(QStringLiteral("添加图片"));
    tile->setEnabled(!state_->locked());
    connect(tile, &QAbstractButton::clicked, this, [this] { state_->pick(); });
    return tile;
}

// Writes the whole state into the widgets and may run at any time, including on each progress
// report. It reads nothing back from them, and the typed text is left alone.
void DskMomentComposePane::render()
{
    const bool locked = state_->locked();
    backButton_->setEnabled(!locked);
    field_->setReadOnly(locked);
    QList<QWidget *> items;
    for (int i = 0; i < state_->drafts().size(); ++i)
        items.append(thumb(i, state_->drafts().at(i)));
    // At nine drafts the add tile is left out, so the container holds at most nine children.
    if (state_->drafts().size() < 9)
        items.append(addTile());
    thumbs_->setItems(items);
    progressBox_->setVisible(state_->uploading());
    // A fraction of 0.456 gives a bar value of 456 and the text 46%.
    const double fraction = std::clamp(state_->progress(), 0.0, 1.0);
    progress_->setValue(int(std::lround(fraction * 1000)));
    progressText_->setText(QStringLiteral("上传中… ") + QString::number(std::lround(fraction * 100))
                           + QStringLiteral("%"));
    const bool isPublic = state_->visibility() == QStringLiteral("public");
    // The two buttons are in no exclusive group; the opposite values keep exactly one checked.
    // setChecked does not emit clicked, so this cannot loop back into the handlers.
    visPublic_->setChecked(isPublic);
    visSelf_->setChecked(!isPublic);
    visPublic_->setEnabled(!locked);
    visSelf_->setEnabled(!locked);
    visHint_->setText(isPublic ? QStringLiteral("公开：好友可见（非全站）") : QStringLiteral("仅自己：只有你能看到"));
    error_->setVisible(state_->errorText().has_value());
    error_->setText(state_->errorText().value_or(QString()));
    submit_->setText(state_->submitLabel());
    // While locked the button has no action at all; the next render after unlocking puts it back.
    if (locked)
        submit_->setAction({});
    else
        submit_->setAction([this] { state_->submit(field_->toPlainText()); });
}

} // namespace orvane
