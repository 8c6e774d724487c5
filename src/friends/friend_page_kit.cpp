/*
 * Builds the shared widgets of the friends pages: top bar, tappable rows, refillable list, pane
 * stacks, avatars and bottom-sheet questions. The factory functions return widgets without a
 * parent, so the caller must put them into a layout or parent. Pages switch panes through a
 * stacked layout, and list content is replaced as a whole by refill(). The sheet questions are
 * coroutines: a row or button pops the route with a QVariant, and the awaiting function turns that
 * into its result. Callbacks that may outlast a sheet or avatar hold it through a QPointer.
 */
#include "friends/friend_page_kit.h"
#include "ui/kit/row_list.h"

#include "friends/friend_faces.h"
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/kit/twin_shower.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The least width kept clear on each side of the title, even where no control stands.
constexpr int kFriendBarSlot = 56;

QFont friendFont(const OvixTheme &theme, int pixelSize)
{
    QFont font = theme.font(OvixTextRole::bodyMedium);
    font.setPixelSize(pixelSize);
    return font;
}

// A "+" in the accent colour, 24 square.
class FriendAddMark final : public QWidget
{
public:
    explicit FriendAddMark(QColor colour) : colour_(std::move(colour)) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(colour_, 2, Qt::SolidLine, Qt::RoundCap));
        // The centre is (12, 12), so both strokes run from 5 to 19 and the round caps add one
        // pixel at each end.
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() + 7));
    }

private:
    QColor colour_;
};

// The forward chevron, 12 by 24.
class FriendChevron final : public QWidget
{
public:
    explicit FriendChevron(QColor colour) : colour_(std::move(colour)) { setFixedSize(12, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(colour_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        // Around the centre (6, 12) this gives (3, 6), (9, 12), (3, 18): the tip points right.
        painter.drawPolyline(QList<QPointF>{{c.x() - 3, c.y() - 6}, {c.x() + 3, c.y()}, {c.x() - 3, c.y() + 6}});
    }

private:
    QColor colour_;
};

} // namespace

// The bar has no layout: place() positions the title and controls by hand, so whatever changes
// their size or presence must call it.
FriendPageBar::FriendPageBar(const OvixTheme &theme, const QString &title, const QString &titleKey, QWidget *parent)
    : QWidget(parent), bar_(theme.topBar)
{
    setObjectName(QStringLiteral("page-top-bar"));
    setFixedHeight(bar_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Child widgets inherit this palette; the title label draws its text with WindowText.
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, bar_.foreground);
    colours.setColor(QPalette::WindowText, bar_.foreground);
    setPalette(colours);
    title_ = new QLabel(this);
    title_->setObjectName(titleKey.isEmpty() ? QStringLiteral("page-title") : titleKey);
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(theme.font(OvixTextRole::titleMedium));
    setTitle(title);
}

// Needs no place(), because the title's rectangle depends on the bar and its trailing control, not
// on the text.
void FriendPageBar::setTitle(const QString &title)
{
    title_->setText(title);
    title_->setAccessibleName(title);
    setAccessibleName(title);
}

FriendBlock::FriendBlock(const OvixTheme &theme, const QString &key, QWidget *parent)
    : QWidget(parent), colour_(theme.colours().surface)
{
    setObjectName(key);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

// Painted by hand to get rounded corners; the children in the column draw on top of it.
void FriendBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

FriendMenuButton::FriendMenuButton(QColor colour, const QString &key, QWidget *parent)
    : QAbstractButton(parent), colour_(std::move(colour))
{
    setObjectName(key);
    setToolTip(QStringLiteral("更多"));
    setAccessibleName(QStringLiteral("更多"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
}

void FriendMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // Disabled dots keep the colour at alpha 97 of 255, about 38 percent, whatever alpha the
    // colour had.
    painter.setBrush(isEnabled() ? colour_ : QColor(colour_.red(), colour_.green(), colour_.blue(), 97));
    const QPointF c = QRectF(rect()).center();
    // In the 40-pixel button the dots are centred at x = 14, 20 and 26, each 4 wide.
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(QPointF(c.x() + i * 6, c.y()), 2, 2);
}

QString FriendPageBar::title() const
{
    return title_->text();
}

// Takes the widget over as a child; null removes the current one, and passing the current one
// again keeps it.
void FriendPageBar::setTrailing(QWidget *trailing)
{
    // Deleted later rather than at once, since a click on the old control may be what led here.
    if (trailing_ && trailing_ != trailing)
        trailing_->deleteLater();
    trailing_ = trailing;
    if (trailing) {
        // setParent hides a widget, hence the show() that follows.
        trailing->setParent(this);
        trailing->show();
    }
    place();
}

// Leaves two slots on each side of the title: 224 pixels plus the title's own width.
QSize FriendPageBar::sizeHint() const
{
    return {title_->sizeHint().width() + 2 * kFriendBarSlot * 2, bar_.height};
}

void FriendPageBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), bar_.background);
}

void FriendPageBar::resizeEvent(QResizeEvent *)
{
    place();
}

void FriendPageBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A bar built before its page was pushed learns now whether there is a page beneath.
    if (!back_ && appBarHasPageToReturnTo(this)) {
        // Made at most once, as back_ is then set. A child added to a widget that is already
        // visible stays hidden until shown.
        back_ = new AppBarBackButton(this);
        back_->show();
        place();
    }
}

// In a bar 360 wide, a trailing control of 60 gives side = 68, so the title gets 224 pixels from x
// = 68. A control wanting 200 is cut to a third, 120; side becomes 128 and the title keeps 104.
// Both sides take the larger need, which is what keeps the title centred.
void FriendPageBar::place()
{
    const int trailingWidth = trailing_ ? qMin(trailing_->sizeHint().width(), width() / 3) : 0;
    const int side = qMax(kFriendBarSlot, trailingWidth + 8);
    if (back_)
        back_->move(8, (height() - back_->height()) / 2);
    if (trailing_) {
        const QSize hint(trailingWidth, qMin(trailing_->sizeHint().height(), height()));
        trailing_->setGeometry(QRect(QPoint(width() - 8 - hint.width(), (height() - hint.height()) / 2), hint));
    }
    // Centred on the bar, clear of the controls on either side.
    title_->setGeometry(side, 0, qMax(0, width() - 2 * side), height());
}

// Callers fill the row through line(); it does nothing on a click until setAction() gives it
// something to run.
FriendTapRow::FriendTapRow(const OvixTheme &theme, const QString &key, int height, QWidget *parent)
    : QWidget(parent), divider_(theme.divider), hover_(theme.colours().softFill)
{
    setObjectName(key);
    setFixedHeight(height);
    setAttribute(Qt::WA_Hover);
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(16, 0, 16, 0);
    line_->setSpacing(12);
}

// An empty function makes the row inert again: arrow cursor, no hover fill, and releases are
// ignored.
void FriendTapRow::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void FriendTapRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Filled before the divider is drawn, so the divider stays visible on a hovered row.
    if (hovered_ && action_ && isEnabled())
        painter.fillRect(rect(), hover_);
    // Starts at 16, level with the default left margin of the contents, and runs to the right
    // edge.
    painter.fillRect(QRect(16, height() - 1, width() - 16, 1), divider_);
}

void FriendTapRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the row that was pressed even when the pointer has left it, so
    // dragging off the row cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !action_)
        return;
    // The action may rebuild the list this row belongs to: it runs from a copy.
    auto action = action_;
    // Must stay the last statement, as the row may no longer be in use once the action returns.
    action();
}

void FriendTapRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void FriendTapRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

// The resizable content follows the viewport's width, so long texts can wrap and no horizontal bar
// is needed.
FriendListBody::FriendListBody(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Left unfilled so that the page's own background shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_);
}

OvixPullRefresh *FriendListBody::pullToRefresh(const QString &key, std::function<QCoro::Task<void>()> refresh,
                                               const SkinPalette &palette, QWidget *page)
{
    // Set up once: a later call gets the existing area, and its key, refresh and palette are
    // ignored.
    if (pull_)
        return pull_;
    // The pull area takes the scroll area into its own column, in the scroll area's place.
    layout()->removeWidget(scroll_);
    // The scroll area had to leave the column first, because a widget belongs in one layout at a
    // time.
    pull_ = new OvixPullRefresh(key, scroll_, 2.5, std::move(refresh), palette);
    layout()->addWidget(pull_);
    pull_->refreshOnKey(page);
    return pull_;
}

// Replaces the whole content. `fill` adds its rows to a fresh column and keeps no pointer to
// earlier rows, which are deleted soon after.
void FriendListBody::refill(const std::function<void(QVBoxLayout *column)> &fill)
{
    // Read before the old content is taken out, since that changes the bar's range.
    const int at = scroll_->verticalScrollBar()->value();
    // A click inside the old list may be what asked for the new one: it goes after that event.
    if (QWidget *old = scroll_->takeWidget()) {
        // takeWidget passes ownership to the caller, so the old content has to be disposed of
        // here.
        old->hide();
        old->deleteLater();
    }
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    fill(column);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    // Qt wants the layout in place before setWidget, and content given to an area already on
    // screen needs an explicit show().
    scroll_->setWidget(content_);
    content_->show();
    // The bar clamps the value to its range: an old position of 400 with a maximum of 150 becomes
    // 150.
    scroll_->verticalScrollBar()->setValue(at);
}

// A stacked layout starts on the first widget added, so a new page shows the loading view until
// told otherwise.
FriendPageStack::FriendPageStack(const OvixTheme &theme, QWidget *parent) : QWidget(parent)
{
    stack_ = new QStackedLayout(this);
    loading_ = friendLoadingView(theme);
    list_ = new FriendListBody;
    stack_->addWidget(loading_);
    stack_->addWidget(list_);
}

// A pane has to be added here before showPane() can switch to it.
void FriendPageStack::addPane(QWidget *pane)
{
    stack_->addWidget(pane);
}

void FriendPageStack::showLoading()
{
    stack_->setCurrentWidget(loading_);
}

void FriendPageStack::showList()
{
    stack_->setCurrentWidget(list_);
}

void FriendPageStack::showPane(QWidget *pane)
{
    stack_->setCurrentWidget(pane);
}

// True means a pane was chosen and the caller is done. False leaves the current pane as it is, and
// the caller fills and shows its own. Loading wins over an error; `failed` must already be in the
// stack when an error can occur.
bool FriendPageStack::showLoadingOrFailure(bool loading, const std::optional<QString> &error,
                                           FriendFailedPane *failed)
{
    if (loading) {
        showLoading();
        return true;
    }
    if (!error)
        return false;
    failed->setText(*error);
    showPane(failed);
    return true;
}

// Equal stretches above and below keep text and button in the middle. The text is empty until
// setText() is called, so that comes before showing the pane.
FriendFailedPane::FriendFailedPane(const OvixTheme &theme, const QColor &textColour, const QString &textKey,
                                   const QString &retryKey, std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->addStretch(1);
    text_ = friendLabel(theme, QString(), 14, textColour, textKey);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    column->addWidget(text_);
    column->addSpacing(16);
    auto *button = new OvixButton(theme, QStringLiteral("重试"), OvixButtonLook{OvixButtonVariant::filled});
    button->setKey(retryKey);
    button->setAccessibleName(QStringLiteral("重试"));
    button->setAction(std::move(retry));
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void FriendFailedPane::setText(const QString &text)
{
    text_->setText(text);
    text_->setAccessibleName(text);
}

// Plain text keeps a name such as "<b>" as typed instead of reading it as markup. The accessible
// name is set only here, so code that changes the text later must set both.
QLabel *friendLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                    const QString &key)
{
    auto *label = new QLabel(text);
    if (!key.isEmpty())
        label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(friendFont(theme, pixelSize));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    label->setAccessibleName(text);
    return label;
}

QLineEdit *friendSearchField(const OvixTheme &theme, const QString &hint, const QString &key)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    // The placeholder vanishes once something is typed; the accessible name stays.
    field->setAccessibleName(hint);
    field->setClearButtonEnabled(true);
    field->setMinimumHeight(36);
    field->setFont(theme.font(OvixTextRole::bodyMedium));
    return field;
}

// Which rows draw the arrived address is not known here, so the visible area is repainted as a
// whole. Using the viewport as context ends the connection with it, so the captured list pointer
// is not used afterwards. Without faces nothing is connected.
void repaintOnFaces(FriendFaces *faces, QListView *list)
{
    if (faces)
        QObject::connect(faces, &FriendFaces::arrived, list->viewport(), [list] { list->viewport()->update(); });
}

void setupFriendPickList(QListView *list, const SkinPalette &colours)
{
    setupRowList(list, colours.pageBg);
}

void FriendSearchBody::showLoading() const
{
    stack->setCurrentWidget(loading);
}

// The text is set before the switch, so the pane does not come up with an earlier message.
// showEmpty() does the same.
void FriendSearchBody::showFailed(const QString &error) const
{
    failedText->setText(error);
    failedText->setAccessibleName(error);
    stack->setCurrentWidget(failed);
}

void FriendSearchBody::showEmpty(const QString &text) const
{
    empty->setText(text);
    empty->setAccessibleName(text);
    stack->setCurrentWidget(empty);
}

void FriendSearchBody::showList() const
{
    stack->setCurrentWidget(list);
}

// The search line sits above the stack, so it stays in place whichever pane is shown. Nothing is
// wired here: the caller connects search, retry and list, and puts `widget` into its page. The
// stack takes over `loading`. A prefix "x" names the parts "x-search", "x-error", "x-retry",
// "x-list" and "x-empty".
FriendSearchBody friendSearchBody(const OvixTheme &theme, const QString &prefix, QWidget *loading)
{
    const SkinPalette &colours = theme.colours();
    FriendSearchBody parts;
    parts.widget = new QWidget;
    auto *column = new QVBoxLayout(parts.widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    parts.search = friendSearchField(theme, QStringLiteral("搜索"), prefix + QStringLiteral("-search"));
    auto *searchLine = new QWidget;
    auto *searchBox = new QVBoxLayout(searchLine);
    searchBox->setContentsMargins(16, 8, 16, 8);
    searchBox->addWidget(parts.search);
    column->addWidget(searchLine);

    auto *stackHost = new QWidget;
    parts.stack = new QStackedLayout(stackHost);
    parts.loading = loading;
    parts.failed = new QWidget;
    auto *failedColumn = new QVBoxLayout(parts.failed);
    failedColumn->addStretch(1);
    // fromRgba keeps the alpha of the constant, which the plain QColor constructor would drop.
    parts.failedText = friendLabel(theme, QString(), 14, QColor::fromRgba(kFriendErrorColour),
                                   prefix + QStringLiteral("-error"));
    parts.failedText->setAlignment(Qt::AlignCenter);
    parts.failedText->setWordWrap(true);
    failedColumn->addWidget(parts.failedText);
    failedColumn->addSpacing(12);
    parts.retry = friendTextButton(theme, QStringLiteral("重试"), prefix + QStringLiteral("-retry"));
    failedColumn->addWidget(parts.retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    parts.list = new QListView;
    parts.list->setObjectName(prefix + QStringLiteral("-list"));
    setupFriendPickList(parts.list, colours);
    parts.empty = friendLabel(theme, QString(), 14, colours.textHint, prefix + QStringLiteral("-empty"));
    parts.empty->setAlignment(Qt::AlignCenter);
    // Added first, and therefore the pane shown at the start.
    parts.stack->addWidget(parts.loading);
    parts.stack->addWidget(parts.failed);
    parts.stack->addWidget(parts.list);
    parts.stack->addWidget(parts.empty);
    // The stretch gives the panes all the height that the search line leaves.
    column->addWidget(stackHost, 1);
    return parts;
}

QWidget *friendLoadingView(const OvixTheme &theme)
{
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("friends-loading"));
    auto *column = new QVBoxLayout(host);
    column->addStretch(1);
    column->addWidget(new OvixLoading(theme.colours(), OvixLoadingSize::large), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return host;
}

// Without a colour the text takes the accent. No action is set, so the caller adds one.
OvixButton *friendTextButton(const OvixTheme &theme, const QString &text, const QString &key,
                             std::optional<QColor> colour)
{
    OvixButtonLook look{OvixButtonVariant::text};
    look.foreground = colour.value_or(theme.colours().accentText);
    auto *button = new OvixButton(theme, text, look);
    button->setKey(key);
    button->setAccessibleName(text);
    return button;
}

// Returns at once, with the picture if the cache has it; otherwise the avatar is drawn from its
// name until the picture arrives.
OvixAvatar *friendAvatar(const OvixTheme &theme, int size, const QString &name, const std::optional<QString> &url,
                         FriendFaces *faces, std::optional<double> radius)
{
    AvatarSpec spec;
    spec.size = size;
    spec.name = name;
    spec.imageUrl = url;
    spec.radius = radius;
    auto *avatar = new OvixAvatar(theme, spec);
    if (!url || !faces)
        return avatar;
    // Asking also requests a missing picture, so the connection below has something to wait for.
    if (const std::optional<QPixmap> picture = faces->picture(*url)) {
        avatar->setPicture(*picture);
        return avatar;
    }
    // The avatar is also the connection's context, so a destroyed avatar stops listening.
    QPointer<OvixAvatar> held(avatar);
    QObject::connect(faces, &FriendFaces::arrived, avatar, [held, faces = QPointer<FriendFaces>(faces),
                                                            want = *url](const QString &arrived) {
        // The signal tells of every address, so each avatar picks out its own. `want` is a copy
        // because `url` belongs to the caller.
        if (!held || !faces || arrived != want)
            return;
        // The signal carries only the address; the picture itself is fetched from the cache.
        if (const std::optional<QPixmap> picture = faces->picture(want))
            held->setPicture(*picture);
    });
    return avatar;
}

QWidget *friendAddMark(const OvixTheme &theme)
{
    return new FriendAddMark(theme.colours().accentText);
}

// The layout has no parent yet: `content` gets one when the layout is set on a widget or added to
// another layout.
QHBoxLayout *friendRowInset(QWidget *content)
{
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(16, 0, 12, 0);
    inset->addWidget(content);
    return inset;
}

QWidget *friendChevron(const QColor &colour)
{
    return new FriendChevron(colour);
}

namespace {

// Each row closes the sheet with its choice's value, which friendChoose() receives as the answer.
TwinShowerSpec friendChoiceSpec(const OvixTheme &theme, TwinShowerRoute &route, const QString &title,
                                const QList<FriendChoice> &rows)
{
    TwinShowerSpec spec;
    spec.title = title;
    spec.showClose = true;
    spec.contentPadding = QMargins(0, 0, 0, 8);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<TwinShowerRoute> sheet(&route);
    for (const FriendChoice &choice : rows) {
        auto *row = new FriendTapRow(theme, choice.key, 52);
        row->setAccessibleName(choice.label);
        // In line with the sheet's title.
        row->line()->setContentsMargins(24, 0, 24, 0);
        row->line()->setSpacing(12);
        const QColor colour = choice.colour.value_or(theme.colours().textPrimary);
        // A row without a mark starts its label at the left margin, 24, with no gap held for the
        // mark.
        if (!choice.mark.isEmpty())
            row->line()->addWidget(friendLabel(theme, choice.mark, 16, colour));
        row->line()->addWidget(friendLabel(theme, choice.label, 15, colour), 1);
        // The value is copied into the action, which runs long after the loop's `choice` has gone.
        row->setAction([sheet, value = choice.value] {
            if (sheet)
                sheet->pop(QVariant(value));
        });
        column->addWidget(row);
    }
    spec.content = body;
    return spec;
}

} // namespace

// Parameters are taken by value because they live on in the coroutine while the sheet is open;
// references could dangle by then.
QCoro::Task<std::optional<QString>> friendChoose(QWidget *anchor, OvixTheme theme, QString title,
                                                 QList<FriendChoice> rows)
{
    const QVariant chosen = co_await TwinShower::show(anchor, theme, [theme, title, rows](TwinShowerRoute &route) {
        return friendChoiceSpec(theme, route, title, rows);
    });
    // Validity tells "nothing chosen" from an empty value: a row whose value is "" still gives a
    // string, not none.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toString();
}

// True only when the confirming button was pressed; cancelling and an answer without a value both
// give false.
QCoro::Task<bool> friendConfirm(QWidget *anchor, OvixTheme theme, FriendConfirm ask)
{
    TwinShower::Builder builder = [theme, ask](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = ask.title;
        spec.showClose = true;
        if (!ask.sheetKey.isEmpty())
            route.setObjectName(ask.sheetKey);
        QLabel *text = friendLabel(theme, ask.text, 14, theme.colours().textSecondary, ask.textKey);
        text->setWordWrap(true);
        spec.content = text;
        QPointer<TwinShowerRoute> sheet(&route);
        OvixButton *no = friendTextButton(theme, QStringLiteral("取消"), ask.cancelKey, theme.colours().textSecondary);
        no->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(false));
        });
        // The caller's factory supplies the button's look, and the action set next decides what it
        // does. It must give a button, as the result is used unchecked.
        OvixButton *yes = ask.confirm();
        yes->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(true));
        });
        spec.actions = {no, yes};
        return spec;
    };
    const QVariant answer = co_await TwinShower::show(anchor, theme, std::move(builder));
    co_return answer.isValid() && answer.toBool();
}

// The text starts at 52: margin 16, mark 24, spacing 12.
FriendTapRow *friendActionRow(const OvixTheme &theme, const QString &key, const QString &text,
                              std::function<void()> action)
{
    auto *row = new FriendTapRow(theme, key, 52);
    row->setAccessibleName(text);
    row->line()->addWidget(friendAddMark(theme));
    row->line()->addWidget(friendLabel(theme, text, 15, theme.colours().accentText), 1);
    row->setAction(std::move(action));
    return row;
}

// Wraps, so a long failure text grows downwards instead of widening the page.
QLabel *friendErrorLine(const OvixTheme &theme, const QString &text, const QString &key)
{
    QLabel *line = friendLabel(theme, text, 14, QColor::fromRgba(kFriendErrorColour), key);
    line->setWordWrap(true);
    line->setContentsMargins(16, 16, 16, 8);
    return line;
}

QLabel *friendEmptyLine(const OvixTheme &theme, const QString &text, const QString &key)
{
    QLabel *line = friendLabel(theme, text, 14, theme.colours().textHint, key);
    line->setAlignment(Qt::AlignCenter);
    line->setContentsMargins(16, 32, 16, 0);
    return line;
}

} // namespace orvane
