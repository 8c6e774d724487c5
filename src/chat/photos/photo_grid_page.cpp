/*
 * Builds the photo picking page and keeps it in step with a PhotoGridState. The constructor stacks
 * four bodies (permission refused, loading, a message, the grid), adds a floating send button,
 * connects the state and only then boots it. From there each changed signal runs render, which
 * chooses the body, updates the button and lays out the cells. Taps and scrolling go the other
 * way, into the state, whose finished signal removes the page's route with the ids. pushPhotoGrid
 * wraps this as one awaitable call.
 */
#include "chat/photos/photo_grid_page.h"

#include "chat/photos/photo_grid_model.h"
#include "chat/photos/photo_grid_state.h"
#include "core/base/brand.h"
#include "media/pictures_folder/photo_library.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kBarHeight = 52;

// The top bar's close control: a painted cross.
class PhotoGridClose final : public QAbstractButton
{
public:
    PhotoGridClose(const SkinPalette &palette, QWidget *parent) : QAbstractButton(parent), palette_(palette)
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette_.textPrimary, 2, Qt::SolidLine, Qt::RoundCap));
        // The floating point rectangle gives the true middle, (22, 22) in a 44 pixel square, where
        // QRect::center() would round to (21, 21). The strokes run from 15 to 29.
        const QPointF c = QRectF(rect()).center();
        const double r = 7;
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(r, -r), c + QPointF(-r, r));
    }

private:
    const SkinPalette &palette_;
};

QLabel *gridText(const QString &key, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    // Keeps QLabel from guessing the format: text that looks like markup is shown as it is
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The grid's list, which keeps room at its bottom for the floating button.
class PhotoGridView final : public QListView
{
public:
    using QListView::QListView;
    // setViewportMargins is protected in the scroll area, so a subclass has to offer it. The
    // margin shortens the viewport itself, so cells are neither laid out nor scrolled into that
    // strip.
    void keepBottom(int pixels) { setViewportMargins(0, 0, 0, pixels); }
};

} // namespace

PhotoGridPage::PhotoGridPage(std::shared_ptr<PhotoLibrary> library, PhotoGridOptions options, OvixTheme theme,
                             QWidget *parent)
    : QWidget(parent), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("photoGridScreen"));
    const SkinPalette &colours = theme_.colours();
    setAutoFillBackground(true);
    QPalette pagePalette = palette();
    pagePalette.setColor(QPalette::Window, colours.pageBg);
    setPalette(pagePalette);
    state_ = new PhotoGridState(std::move(library), std::move(options), this);
    // The model connects to changed in its constructor, before the page does below. Direct
    // connections run in the order they were made, so the rows are already in step when render
    // runs.
    model_ = new PhotoGridModel(*state_, this);
    delegate_ = new PhotoGridDelegate(colours, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(kBarHeight);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, colours.barBg);
    bar->setPalette(barPalette);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 16, 0);
    auto *close = new PhotoGridClose(colours, bar);
    close->setObjectName(QStringLiteral("photoGridCancel"));
    close->setToolTip(QStringLiteral("取消"));
    close->setAccessibleName(QStringLiteral("取消"));
    // The route is removed without a result, which pushPhotoGrid turns into an empty list. Outside
    // a page stack there is no route and the click does nothing.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (PageRoute *route = PageRoute::of(this))
            route->stack()->remove(route);
    });
    barRow->addWidget(close);
    barRow->addSpacing(4);
    auto *title = gridText(QStringLiteral("photoGridTitle"), theme_.font(OvixTextRole::titleMedium),
                           colours.textPrimary, bar);
    title->setText(QStringLiteral("最近照片"));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    barRow->addWidget(title, 1);
    column->addWidget(bar);

    auto *body = new QWidget(this);
    body_ = new QStackedLayout(body);
    column->addWidget(body, 1);
    denied_ = buildDenied();
    body_->addWidget(denied_);

    loading_ = new QWidget(body);
    auto *loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addStretch(1);
    auto *spinner = new OvixLoading(colours, OvixLoadingSize::large, loading_);
    spinner->setObjectName(QStringLiteral("photoGridLoading"));
    spinner->setAccessibleName(QStringLiteral("加载中"));
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    body_->addWidget(loading_);

    message_ = gridText(QStringLiteral("photoGridMessage"), theme_.font(OvixTextRole::bodyMedium),
                        colours.textSecondary, body);
    body_->addWidget(message_);

    gridPanel_ = new QWidget(body);
    auto *panel = new QVBoxLayout(gridPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    error_ = gridText(QStringLiteral("photoGridError"), theme_.font(OvixTextRole::bodySmall), colours.danger, gridPanel_);
    error_->setContentsMargins(12, 6, 12, 6);
    panel->addWidget(error_);
    // The local pointer keeps the subclass type, since keepBottom cannot be reached through grid_.
    auto *view = new PhotoGridView(gridPanel_);
    grid_ = view;
    grid_->setObjectName(QStringLiteral("photoGridPage"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    // Holds because the delegate gives one size for photo cells and the loading cell alike; the
    // list may then measure one item for them all.
    grid_->setUniformItemSizes(true);
    // The picks live in the state, in pick order. A selection kept by the view would be a second
    // record of them.
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The four columns take the whole width; the wheel and the touch pad still scroll.
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setSpacing(0);
    grid_->setModel(model_);
    grid_->setItemDelegate(delegate_);
    QPalette gridPalette = grid_->palette();
    gridPalette.setColor(QPalette::Base, colours.pageBg);
    grid_->setPalette(gridPalette);
    if (state_->options().multiple)
        view->keepBottom(kSendRoom);
    // The cells follow the viewport's width, which settles after the page's own resize.
    grid_->viewport()->installEventFilter(this);
    panel->addWidget(grid_, 1);
    body_->addWidget(gridPanel_);
    // The loading cell's row is one past the last photo, which pick would refuse by its range
    // check as well.
    connect(grid_, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!index.data(PhotoGridModel::LoadingCellRole).toBool())
            state_->pick(index.row());
    });
    QScrollBar *scroll = grid_->verticalScrollBar();
    // This fires only when the position moves. A grid too short to scroll is handled by
    // askWhileNotFilled.
    connect(scroll, &QScrollBar::valueChanged, this,
            [this, scroll](int value) { state_->onScroll(value, scroll->maximum()); });


    // A child of the page and in no layout, so it can float over the grid; layOutGrid gives it its
    // place.
    send_ = new OvixButton(theme_, QString(), OvixButtonLook{}, defaultMotionGate(), this);
    send_->setKey(QStringLiteral("photoGridSend"));
    send_->setAction([this] { state_->sendSelected(); });
    send_->hide();

    connect(state_, &PhotoGridState::changed, this, &PhotoGridPage::render);
    connect(state_, &PhotoGridState::finished, this, &PhotoGridPage::finish);
    connect(state_, &PhotoGridState::snack, this, [this](const QString &text) { showOvixToast(this, text, theme_); });
    // The state starts out loading, so this first call shows the loading body. boot comes last
    // because it runs at once up to its first wait and may emit signals before returning here.
    render();
    state_->boot();
}

// The child widgets are deleted by QWidget's destructor, after this body, while connections to the
// page still stand. A scroll bar that moved then would call the lambda with the state possibly
// gone.
PhotoGridPage::~PhotoGridPage()
{
    // The scroll listener goes before the state it feeds.
    grid_->verticalScrollBar()->disconnect(this);
}

QWidget *PhotoGridPage::buildDenied()
{
    const SkinPalette &colours = theme_.colours();
    auto *view = new QWidget(this);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(32, 0, 32, 0);
    column->setSpacing(12);
    column->addStretch(1);
    auto *title = gridText(QStringLiteral("photoGridPermissionDenied"), theme_.font(OvixTextRole::titleMedium),
                           colours.textPrimary, view);
    title->setText(QStringLiteral("无法访问相册"));
    column->addWidget(title);
    auto *text = gridText(QStringLiteral("photoGridPermissionText"), theme_.font(OvixTextRole::bodyMedium),
                          colours.textSecondary, view);
    text->setText(Brand::current().displayName +
                  QStringLiteral("需要读取相册才能更换头像。请在系统设置中允许访问照片。"));
    column->addWidget(text);
    auto *settings = new OvixButton(theme_, QStringLiteral("去设置"), OvixButtonLook{}, defaultMotionGate(), view);
    settings->setKey(QStringLiteral("photoGridOpenSettings"));
    settings->setFixedHeight(44);
    settings->setAction([this] { state_->openSettings(); });
    column->addWidget(settings, 0, Qt::AlignHCenter);
    // Two parts of stretch below against one above place the block a third of the way down the
    // spare height.
    column->addStretch(2);
    return view;
}

void PhotoGridPage::askWhileNotFilled()
{
    // A page that does not fill the view leaves nothing to scroll: once the rows are laid out,
    // the next page is asked for when the end is already in sight.
    grid_->doItemsLayout();
    const QScrollBar *scroll = grid_->verticalScrollBar();
    // With nothing to scroll both values are 0, and 0 >= 0 - 240 asks for a page. Each page that
    // loads renders again and returns here, so pages follow until the grid can scroll more than
    // 240 pixels or the library ends. The state turns the call away while a page request runs.
    state_->onScroll(scroll->value(), scroll->maximum());
}

void PhotoGridPage::render()
{
    // Queued because loadPage emits changed before it waits: a direct call would enter render
    // again from inside itself.
    QMetaObject::invokeMethod(this, &PhotoGridPage::askWhileNotFilled, Qt::QueuedConnection);
    const PhotoGridState &state = *state_;
    // Permission is judged only once loading has ended, as it starts out undetermined. On a
    // refusal boot emits changed twice: the first still shows the loading body, the second, with
    // loading over, shows this one.
    if (state.permission() != PhotoPermission::Granted && !state.loading())
        body_->setCurrentWidget(denied_);
    else if (state.loading())
        body_->setCurrentWidget(loading_);
    else if (state.photos().isEmpty()) {
        // A failed first page and an empty library share this body; only the text differs.
        message_->setText(state.error().value_or(QStringLiteral("相册里还没有照片")));
        body_->setCurrentWidget(message_);
    } else {
        // Once photos are there, a failed later page leaves them in place and shows its error
        // above the grid.
        error_->setVisible(state.error().has_value());
        error_->setText(state.error().value_or(QString()));
        body_->setCurrentWidget(gridPanel_);
    }
    const bool sendShown = state.options().multiple && !state.selected().isEmpty();
    if (sendShown) {
        // The text is set before the layout below reads the size hint, since the count can widen
        // the button, as from 9 to 10 picks.
        send_->setText(state.sendLabel());
        send_->adjustSize();
    }
    // Must come before layOutGrid, which places the button only while it is visible.
    send_->setVisible(sendShown);
    layOutGrid();
    grid_->viewport()->update();
}

void PhotoGridPage::layOutGrid()
{
    // For a width of 400 the side is (400 - 1 - 4) / 4 = 98. With spacing four cells take 4 * 99 =
    // 396, short of the edge, and a fifth does not fit. The lower bound of 1 keeps the size
    // positive while the viewport has no width yet.
    const int width = grid_->viewport()->width();
    // The list wraps a row once its cells reach the viewport's edge: four must stay short of it.
    const int side = qMax(1, (width - 1 - kColumns * kSpacing) / kColumns);
    // render comes through here on each change, so the costly relayout is kept for a side that
    // really differs.
    if (delegate_->cellSide() != side) {
        delegate_->setCellSide(side);
        grid_->setGridSize(QSize(side + kSpacing, side + kSpacing));
        grid_->doItemsLayout();
    }
    if (send_->isVisible()) {
        const QSize hint = send_->sizeHint();
        // Measured from the page's own corner, 16 pixels from the right and 24 from the bottom: a
        // 100 by 44 button on a 400 by 800 page stands at (284, 732).
        send_->setGeometry(this->width() - hint.width() - 16, height() - hint.height() - 24, hint.width(),
                           hint.height());
        send_->raise();
    }
}

void PhotoGridPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Moves the button with the page. The viewport may still have its old width here; its own
    // resize then brings eventFilter back to the cells.
    layOutGrid();
}

bool PhotoGridPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and passed on, so the list still handles its resize.
    if (watched == grid_->viewport() && event->type() == QEvent::Resize)
        layOutGrid();
    return QWidget::eventFilter(watched, event);
}

// A row outside the model gives an invalid index and with it an empty rectangle.
QRect PhotoGridPage::cellRect(int row) const { return grid_->visualRect(model_->index(row)); }

void PhotoGridPage::finish(const QStringList &ids)
{
    if (PageRoute *route = PageRoute::of(this))
        route->stack()->remove(route, QVariant(ids));
}

QCoro::Task<QStringList> pushPhotoGrid(QWidget *from, std::shared_ptr<PhotoLibrary> library, PhotoGridOptions options,
                                       OvixTheme theme)
{
    // from is used only before the wait, so that widget may go while the page is open.
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack || !library)
        co_return QStringList();
    auto *page = new PhotoGridPage(std::move(library), std::move(options), std::move(theme));
    const QVariant result = co_await stack->push(page, {QStringLiteral("photoGrid")});
    // A page closed without a result leaves an invalid variant, which converts to an empty list.
    co_return result.toStringList();
}

} // namespace orvane

#include "moc_photo_grid_page.cpp"
