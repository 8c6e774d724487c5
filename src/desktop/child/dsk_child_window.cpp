/*
 * Builds the child chat window's widgets and redraws them from the controller's state. The
 * constructor lays out caption, transcript, error line and composer, then ties the controller's
 * changed signal to render() and calls it once for the first picture. Input runs the other way:
 * clicks, typing and Return call the controller, and the widgets follow when changed brings
 * render() round again. The transcript is a stack with the state text at 0, the error panel at 1
 * and the lines at 2; render() picks pages by these numbers, so they must be added in that order.
 */
#include "desktop/child/dsk_child_window.h"

#include "ui/theme/app_colors.h"
#include "chat/composer/dsk_composer_parts.h"
#include "desktop/caption/caption_button.h"
#include "desktop/caption/caption_drag.h"
#include "desktop/caption/caption_glyph.h"
#include "desktop/child/dsk_child_bubble.h"
#include "desktop/child/dsk_child_controller.h"
#include "desktop/child/dsk_child_engine.h"
#include "desktop/child/dsk_child_phrases.h"
#include "desktop/controls/dsk_elided_label.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kChildCaptionHeight = 56;
// The limit of the whole bubble, padding included; renderLines() takes the padding off to get the
// room for the text.
constexpr int kChildLineMaxWidth = 480;
constexpr int kChildErrorMaxWidth = 420;
const QString kChildGapText = QStringLiteral("消息仍在主窗。这一窗不连接云信，避免再登录一次。");

// A white band with a thin rule on its top or bottom edge.
class ChildRuledBand : public QWidget
{
public:
    ChildRuledBand(Qt::Edge rule, QWidget *parent = nullptr) : QWidget(parent), rule_(rule) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const SkinPalette &palette = AppColors::paletteOf();
        painter.fillRect(rect(), palette.surface);
        // The rule lies inside the band: at a height of 56 a bottom rule fills row 55, so the
        // contents must leave that row free to keep it visible.
        const int y = rule_ == Qt::TopEdge ? 0 : height() - 1;
        painter.fillRect(QRect(0, y, width(), 1), palette.divider);
    }

private:
    Qt::Edge rule_;
};

// The composer's rounded light-grey field.
class ChildInputField : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, AppColors::paletteOf().neutralFill);
    }
};

QLabel *childPlainLabel(const QString &key, int pixelSize, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText); // texts from the main side and from other people
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

void setChildTextColour(QWidget *widget, const QColor &colour)
{
    // Works on a copy because a widget's palette can only be replaced whole. WindowText is the
    // role a label draws its text with, and the other roles stay as they were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

DskChildTextButton::DskChildTextButton(const QString &text, const QString &key, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setObjectName(key);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    text_ = AppColors::paletteOf().textSecondary;
}

// Leaving out the fill makes it transparent again, so a call with only a text colour also removes
// an earlier fill. The size depends on text and font alone, so a repaint is enough and no new
// layout is needed.
void DskChildTextButton::setColours(const QColor &text, const QColor &fill)
{
    text_ = text;
    fill_ = fill;
    update();
}

QSize DskChildTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The text is drawn centred, so the extra 28 pixels leave 14 on each side: a text 40 wide asks
    // for 68 by 34.
    return {metrics.horizontalAdvance(text()) + 28, 34};
}

void DskChildTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The default fill has alpha 0, so a button that was never given one paints its text alone.
    if (fill_.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, fill_);
    }
    painter.setPen(text_);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// The window takes over the controller, which must not be null as it is used at once. The
// connection to changed comes last because render() touches the widgets of all sections without
// checking that they exist.
DskChildWindow::DskChildWindow(DskChildController *controller, std::shared_ptr<DskChildEngine> engine,
                               QWidget *parent)
    : QWidget(parent), controller_(controller), engine_(std::move(engine))
{
    // As a child object the controller is deleted with the window. Members go before the QWidget
    // base deletes its children, so the window's share of the engine is released first and the
    // controller after it.
    controller_->setParent(this);
    setObjectName(QStringLiteral("dsk-child"));
    setWindowTitle(controller_->title());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppColors::paletteOf().neutralFill); // white peer bubbles stand out
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildCaption());

    transcript_ = new QStackedWidget(this);
    // One label serves two states: render() changes its text and its object name between loading
    // and empty, and both use page 0.
    stateText_ = childPlainLabel(QStringLiteral("dsk-child-loading"), 13);
    stateText_->setAlignment(Qt::AlignCenter);
    setChildTextColour(stateText_, AppColors::paletteOf().textSecondary);
    transcript_->addWidget(stateText_);

    auto *panel = new QWidget;
    auto *panelColumn = new QVBoxLayout(panel);
    // This stretch and the one at the end hold the error and the note together in the middle of
    // the page.
    panelColumn->addStretch();
    panelError_ = childPlainLabel(QStringLiteral("dsk-child-error"), 14);
    auto *gap = childPlainLabel(QStringLiteral("dsk-child-gap"), 12);
    gap->setText(kChildGapText);
    setChildTextColour(panelError_, OvixColors::danger());
    setChildTextColour(gap, AppColors::paletteOf().textSecondary);
    for (QLabel *label : {panelError_, gap}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFixedWidth(kChildErrorMaxWidth); // a fixed width lets the wrapped height follow
    }
    panelColumn->addWidget(panelError_, 0, Qt::AlignHCenter);
    panelColumn->addSpacing(12);
    panelColumn->addWidget(gap, 0, Qt::AlignHCenter);
    panelColumn->addStretch();
    transcript_->addWidget(panel);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("dsk-child-lines"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto *lines = new QWidget;
    lines->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    linesLayout_ = new QVBoxLayout(lines);
    linesLayout_->setContentsMargins(22, 18, 22, 14);
    linesLayout_->setSpacing(12);
    // This stretch stays the last item for good. It keeps a short transcript at the top, and
    // renderLines() counts on it both when inserting and when clearing.
    linesLayout_->addStretch();
    scroll_->setWidget(lines);
    transcript_->addWidget(scroll_);
    column->addWidget(transcript_, 1);

    // Shares its object name with panelError_, so a lookup by that name can meet two labels. This
    // one is for an error above existing lines, the panel's for an error with nothing else to
    // show.
    lineError_ = childPlainLabel(QStringLiteral("dsk-child-error"), 12);
    lineError_->setContentsMargins(22, 4, 22, 4);
    setChildTextColour(lineError_, OvixColors::danger());
    column->addWidget(lineError_);
    column->addWidget(buildComposer());

    connect(controller_, &DskChildController::changed, this, [this] { render(); });
    render();
}

DskChildWindow::~DskChildWindow() = default;

QWidget *DskChildWindow::buildCaption()
{
    auto *caption = new ChildRuledBand(Qt::BottomEdge, this);
    caption->setFixedHeight(kChildCaptionHeight);
    auto *row = new QHBoxLayout(caption);
    // The bottom margin of 1 keeps the row's contents off the band's rule.
    row->setContentsMargins(12, 0, 0, 1);
    row->setSpacing(8);
    const DskChildWindowActions &actions = controller_->actions();

    pin_ = new DskChildTextButton(QStringLiteral("固定前置"), QStringLiteral("dsk-child-front"), caption);
    pin_->setToolTip(QStringLiteral("固定前置"));
    connect(pin_, &QAbstractButton::clicked, this, [this] { controller_->togglePin(); });
    row->addWidget(pin_);

    // A long title ends in an ellipsis rather than being cut off.
    auto *title = new DskElidedLabel;
    title->setObjectName(QStringLiteral("dsk-child-title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(14);
    title->setFont(titleFont);
    title->setText(controller_->title());
    setChildTextColour(title, AppColors::paletteOf().textPrimary);
    // The actions are copied into the lambdas while the caption is built, so replacing them on the
    // controller later would not reach these widgets. An unset action makes the click do nothing.
    auto *drag = new DskCaptionDrag(
        title, [drag = actions.drag] { if (drag) drag(); },
        [maximize = actions.toggleMaximize] { if (maximize) maximize(); }, QStringLiteral("dsk-child-drag"), caption);
    row->addWidget(drag, 1);

    const struct
    {
        CaptionGlyph glyph;
        const char *key;
        const char *tip;
        std::function<void()> action;
    } buttons[] = {{CaptionGlyph::minimize, "dsk-child-min", "最小化", actions.minimize},
                   {CaptionGlyph::maximize, "dsk-child-max", "最大化", actions.toggleMaximize},
                   {CaptionGlyph::close, "dsk-child-close", "关闭", actions.close}};
    for (const auto &entry : buttons) {
        // The keys are plain ASCII, but the tips hold Chinese text and must be read as UTF-8.
        auto *button = new DskCaptionButton(entry.glyph, QString::fromLatin1(entry.key), QString::fromUtf8(entry.tip), caption);
        // One pixel less than the caption, 55 of 56, so the button does not cover the rule.
        button->setFixedSize(kCaptionButtonWidth, kChildCaptionHeight - 1);
        // Only the height is corrected and x stays: a mark 15 high in the 55 high button moves to
        // y 20.
        if (auto *mark = button->findChild<DskCaptionMark *>()) // centred for the taller caption
            mark->move(mark->x(), (button->height() - mark->height()) / 2);
        connect(button, &QAbstractButton::clicked, this, [action = entry.action] {
            if (action)
                action();
        });
        row->addWidget(button);
    }
    return caption;
}

QWidget *DskChildWindow::buildComposer()
{
    auto *composer = new ChildRuledBand(Qt::TopEdge, this);
    auto *row = new QHBoxLayout(composer);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    // The same tool as the main window's composer: the picker opens over this window.
    phrases_ = new DskComposerTool(DskComposerGlyph::phrases, AppColors::paletteOf(), composer);
    phrases_->setObjectName(QStringLiteral("dskComposerPhrases"));
    phrases_->setToolTip(QStringLiteral("常用话术"));
    phrases_->setAccessibleName(QStringLiteral("常用话术"));
    connect(phrases_, &QAbstractButton::clicked, this, [this] { openDskChildPhrases(controller_, this); });
    row->addWidget(phrases_, 0, Qt::AlignVCenter);
    auto *field = new ChildInputField(composer);
    input_ = new QLineEdit(field);
    input_->setObjectName(QStringLiteral("dsk-child-input"));
    input_->setPlaceholderText(QStringLiteral("输入消息"));
    input_->setAccessibleName(QStringLiteral("输入消息"));
    input_->setFrame(false);
    input_->setTextMargins(4, 0, 4, 0);
    QPalette palette = input_->palette();
    // The line edit's own background must not show, or it would cover the rounded field painted
    // behind it.
    palette.setColor(QPalette::Base, Qt::transparent);
    input_->setPalette(palette);
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(10, 8, 10, 8);
    fieldRow->addWidget(input_);
    // textEdited fires for the user's edits but not for setText(), so when render() writes the
    // state's input back it does not call setInput() again.
    connect(input_, &QLineEdit::textEdited, this, [this](const QString &text) { controller_->setInput(text); });
    connect(input_, &QLineEdit::returnPressed, this, [this] { controller_->send(); });
    row->addWidget(field, 1);
    send_ = new DskChildTextButton(QStringLiteral("发送"), QStringLiteral("dsk-child-send"), composer);
    connect(send_, &QAbstractButton::clicked, this, [this] { controller_->send(); });
    row->addWidget(send_);
    return composer;
}

// Brings every changing widget in line with the state, so it may run at any time and as often as
// changed fires. The order of the cases matters: loading wins over an error, and an error takes
// the whole page only when there are no lines. With an error and three lines the lines stay
// visible and the error goes to the strip below them.
void DskChildWindow::render()
{
    const DskChildState &state = controller_->state();
    const SkinPalette &palette = AppColors::paletteOf();
    pin_->setColours(state.pinned ? OvixColors::accent() : palette.textHint);

    // Only the text to show; the cases below test state.error itself, so an error with an empty
    // text still counts as one.
    const QString error = state.error.value_or(QString());
    if (state.loading) {
        stateText_->setObjectName(QStringLiteral("dsk-child-loading"));
        stateText_->setText(QStringLiteral("正在向主窗要消息"));
        transcript_->setCurrentIndex(0);
    } else if (state.error && state.lines.isEmpty()) {
        panelError_->setText(error);
        transcript_->setCurrentIndex(1);
    } else if (!state.lines.isEmpty()) {
        transcript_->setCurrentIndex(2);
    } else {
        stateText_->setObjectName(QStringLiteral("dsk-child-empty"));
        stateText_->setText(QStringLiteral("这个会话还没有消息"));
        transcript_->setCurrentIndex(0);
    }
    renderLines();
    const bool errorLine = state.error.has_value() && !state.lines.isEmpty();
    lineError_->setText(errorLine ? error : QString());
    lineError_->setVisible(errorLine);

    // Written only when it differs, because setText() moves the cursor to the end and drops the
    // undo history, which would disturb typing in the middle of a text.
    if (input_->text() != state.input)
        input_->setText(state.input);
    input_->setEnabled(!state.offline);
    phrases_->setEnabled(controller_->canUsePhrases());
    const bool canSend = controller_->canSend();
    send_->setEnabled(canSend);
    send_->setColours(canSend ? OvixColors::onAccent() : palette.textHint,
                      canSend ? OvixColors::accent() : palette.neutralFill);
}

// Draws by count: a longer list gets only its new rows, so bubbles already shown keep their
// widgets and any selected text. A shorter list is cleared and drawn afresh, so going from 12
// lines to 10 deletes 12 rows and builds 10.
void DskChildWindow::renderLines()
{
    const QList<DskChildLine> &lines = controller_->state().lines;
    if (lines.size() == shownLines_)
        return;
    if (lines.size() < shownLines_) {
        // Stops at one item, the closing stretch.
        while (linesLayout_->count() > 1) {
            QLayoutItem *item = linesLayout_->takeAt(0);
            if (QLayout *row = item->layout()) {
                // Taking an item out of a layout only detaches it, and a layout does not own its
                // widgets, so the bubble must be deleted by hand. The row's stretch has no widget,
                // and deleting null does nothing.
                while (QLayoutItem *inner = row->takeAt(0)) {
                    delete inner->widget();
                    delete inner;
                }
            }
            // For a row the item is the QHBoxLayout itself, so this frees the layout emptied
            // above.
            delete item;
        }
        shownLines_ = 0;
    }
    // The member is the loop's index, so it ends equal to the list's size and the next call starts
    // from there.
    for (; shownLines_ < lines.size(); ++shownLines_) {
        const DskChildLine &line = lines.at(shownLines_);
        auto *text = childPlainLabel({}, 13);
        text->setText(line.text);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // As wide as the text needs up to the bubble's limit, so the wrapped height follows.
        const int widest = kChildLineMaxWidth - DskChildBubble::kPadding.left() - DskChildBubble::kPadding.right();
        // The height of 100000 is only ample room, so the width alone decides where the text
        // wraps.
        const QRect needed = text->fontMetrics().boundingRect(QRect(0, 0, widest, 100000), Qt::TextWordWrap, line.text);
        text->setFixedWidth(qMin(widest, needed.width() + 1));
        auto *bubble = new DskChildBubble(text, line.mine, kChildLineMaxWidth);
        bubble->setObjectName(QStringLiteral("dsk-child-line-") + line.id);
        auto *row = new QHBoxLayout;
        // A stretch in front pushes the own bubble to the right, one behind keeps the other side's
        // bubble on the left.
        if (line.mine)
            row->addStretch();
        row->addWidget(bubble);
        if (!line.mine)
            row->addStretch();
        // One before the end, so the new row lands under the earlier ones and above the closing
        // stretch.
        linesLayout_->insertLayout(linesLayout_->count() - 1, row);
    }
}

} // namespace orvane
