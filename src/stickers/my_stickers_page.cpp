#include "stickers/my_stickers_page.h"

#include "core/async/one_shot.h"
#include "core/async/signal_once.h"
#include "core/base/time_source.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvane {
namespace {

QLabel *stickersText(const OvixTheme &theme, const QString &text, const QString &key, QColor colour)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(theme.font(OvixTextRole::bodyMedium));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

// Space from the top, then the widgets centred.
QWidget *stickersCentredBox(const QList<QWidget *> &widgets)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, MyStickersPage::kEmptyTopSpace, 16, 16);
    column->setSpacing(12);
    for (QWidget *widget : widgets)
        column->addWidget(widget, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

StickerGrid::StickerGrid(QColor placeholder, QColor mark, TimerSource &timers, StickerPictureLoad pictures,
                         QWidget *parent)
    : QWidget(parent), placeholder_(placeholder), mark_(mark), timers_(&timers), pictures_(std::move(pictures))
{
    setObjectName(QStringLiteral("stickers-grid"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

StickerGridGeometry StickerGrid::geometry() const { return {width(), int(order_.size())}; }

int StickerGrid::heightForWidth(int width) const { return StickerGridGeometry{width, int(order_.size())}.height(); }

QSize StickerGrid::sizeHint() const { return {360, heightForWidth(360)}; }

void StickerGrid::setStickers(const QList<StickerItem> &stickers)
{
    QList<qint64> order;
    QHash<qint64, StickerCell *> kept;
    for (const StickerItem &sticker : stickers) {
        if (kept.contains(sticker.id))
            continue; // the server never repeats an id; a cell per id regardless
        StickerCell *cell = cells_.take(sticker.id);
        if (!cell) {
            cell = new StickerCell(sticker.id, sticker.url, placeholder_, mark_, *timers_, pictures_, this);
            connect(cell, &StickerCell::removeAsked, this, &StickerGrid::removeAsked);
            cell->show();
        }
        kept.insert(sticker.id, cell);
        order.append(sticker.id);
    }
    for (StickerCell *gone : std::as_const(cells_))
        delete gone;
    cells_ = std::move(kept);
    order_ = std::move(order);
    place();
}

void StickerGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void StickerGrid::place()
{
    // The height follows the width and the count; the scroll area's layout does not ask.
    const int wanted = heightForWidth(width());
    if (height() != wanted || minimumHeight() != wanted)
        setFixedHeight(wanted);
    const StickerGridGeometry grid = geometry();
    for (int i = 0; i < order_.size(); ++i)
        cells_.value(order_.at(i))->setGeometry(grid.cellRect(i));
}

MyStickersPage::MyStickersPage(MyStickersInputs inputs, const OvixTheme &theme, MyStickersPageOptions options,
                               QWidget *parent)
    : QWidget(parent), theme_(theme), timers_(options.timers ? options.timers : &systemTimers()),
      pictures_(std::move(options.pictures)),
      state_(new MyStickersState(std::move(inputs), this))
{
    setObjectName(QStringLiteral("stickers-page"));
    setFocusPolicy(Qt::StrongFocus);
    const SkinPalette &palette = theme_.colours();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new OvixScaffold(theme_);
    outer->addWidget(scaffold);
    scaffold->setAppBar(new OvixTopBar(theme_, QStringLiteral("表情")));

    auto *board = new QWidget;
    board->setObjectName(QStringLiteral("stickers-board"));
    auto *column = new QVBoxLayout(board);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *loading = new OvixLoading(palette, OvixLoadingSize::large);
    loadingBox_ = stickersCentredBox(
        {loading, stickersText(theme_, QStringLiteral("加载中"), QStringLiteral("stickers-loading"), palette.textSecondary)});
    error_ = stickersText(theme_, QString(), QStringLiteral("stickers-error"), palette.textSecondary);
    error_->setContentsMargins(16, 16, 16, 16);
    emptyBox_ = stickersCentredBox({stickersText(theme_, QStringLiteral("添加你的第一张表情图"),
                                                 QStringLiteral("stickers-empty"), palette.textHint)});
    grid_ = new StickerGrid(palette.neutralFill, palette.textHint, *timers_, pictures_);
    connect(grid_, &StickerGrid::removeAsked, this, [this](qint64 id) { askRemove(id); });
    for (QWidget *part : {loadingBox_, static_cast<QWidget *>(error_), emptyBox_, static_cast<QWidget *>(grid_)})
        column->addWidget(part);
    column->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("stickers-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(board);
    scroll_->viewport()->setAutoFillBackground(false);
    board->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    pull_ = new OvixPullRefresh(QStringLiteral("stickers-pull"), scroll_, 2.5,
                                [state = QPointer<MyStickersState>(state_)]() -> QCoro::Task<void> {
                                    if (state)
                                        co_await state->reload();
                                },
                                palette);
    // A press on a sticker reaches it at once, so its long press counts from when the button
    // went down; a drag that follows still pulls the list.
    QScrollerProperties scrolling = pull_->physics()->scroller()->scrollerProperties();
    scrolling.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    pull_->physics()->scroller()->setScrollerProperties(scrolling);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(pull_, 1);
    auto *bar = new QWidget;
    auto *barRow = new QVBoxLayout(bar);
    barRow->setContentsMargins(StickerGridGeometry::kPadding, 8, StickerGridGeometry::kPadding, 12);
    OvixButtonLook look{OvixButtonVariant::filled};
    look.expand = true;
    add_ = new OvixButton(theme_, QStringLiteral("＋ 添加"), look);
    add_->setKey(QStringLiteral("stickers-add"));
    add_->setAccessibleName(QStringLiteral("添加表情"));
    barRow->addWidget(add_);
    bodyColumn->addWidget(bar);
    scaffold->setBody(body);

    connect(state_, &MyStickersState::changed, this, [this] { render(); });
    connect(state_, &MyStickersState::snack, this, [this](const QString &text) { showSnack(text); });
    render();
    if (options.start)
        state_->reload();
}

MyStickersPage::~MyStickersPage()
{
    // A removal question still open goes with the page.
    delete question_.data();
}

void MyStickersPage::render()
{
    const MyStickersState &state = *state_;
    const bool none = state.stickers().isEmpty();
    loadingBox_->setVisible(none && state.loading());
    error_->setVisible(none && !state.loading() && state.error().has_value());
    error_->setText(state.error().value_or(QString()));
    emptyBox_->setVisible(none && !state.loading() && !state.error());
    grid_->setVisible(!none);
    grid_->setStickers(state.stickers());
    // Enabled while no add runs: a button without an action is disabled.
    if (state.busy())
        add_->setAction({});
    else
        add_->setAction([this] { state_->add(); });
}

void MyStickersPage::askRemove(qint64 stickerId)
{
    if (question_)
        return;
    confirmRemove(stickerId);
}

QCoro::Task<void> MyStickersPage::confirmRemove(qint64 stickerId)
{
    QPointer<MyStickersPage> self(this);
    const OvixTheme theme = theme_;
    TwinShower::Builder builder = [theme](TwinShowerRoute &route) {
        TwinShowerSpec sheet;
        sheet.content = stickersText(theme, QStringLiteral("仅从我的表情移除"), QStringLiteral("stickers-delete-text"),
                                     theme.colours().textPrimary);
        QPointer<TwinShowerRoute> open(&route);
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
        cancel->setKey(QStringLiteral("stickers-delete-cancel"));
        cancel->setAction([open] {
            if (open)
                open->pop(QVariant(false));
        });
        OvixButtonLook danger{OvixButtonVariant::text};
        danger.foreground = theme.colours().danger;
        auto *confirm = new OvixButton(theme, QStringLiteral("移除"), danger);
        confirm->setKey(QStringLiteral("stickers-delete-confirm"));
        confirm->setAction([open] {
            if (open)
                open->pop(QVariant(true));
        });
        sheet.actions = {cancel, confirm};
        sheet.shape = TwinShowerRadii{8, 8, 8, 8};
        return sheet;
    };
    TwinShowerRoute *route = TwinShower::open(this, theme, builder);
    question_ = route;
    auto answer = std::make_shared<QVariant>();
    QObject::connect(route, &TwinShowerRoute::closed, route, [answer](const QVariant &value) { *answer = value; });
    try {
        co_await signalOnce(route, &TwinShowerRoute::closed, QCoreApplication::instance());
    } catch (const AbandonedError &) {
        // The sheet went with its window or with the page.
        co_return;
    }
    // Only a yes given while the page is still shown removes anything.
    if (!self || !answer->toBool())
        co_return;
    co_await self->state_->remove(stickerId);
}

void MyStickersPage::showSnack(const QString &text) { showOvixToast(this, text, theme_, *timers_); }

bool MyStickersPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QScrollBar *bar = scroll_->verticalScrollBar();
        const double pull = wheel_.turn(bar->value() <= bar->minimum(), wheel->angleDelta().y(), wheel->timestamp());
        if (pull >= PullRefreshState::kArmDistance) {
            wheel_.reset();
            pull_->refreshNow();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MyStickersPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        pull_->refreshNow();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane

#include "moc_my_stickers_page.cpp"
