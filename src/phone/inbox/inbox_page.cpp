#include "phone/inbox/inbox_page.h"

#include "chat/screens/chat_page.h"
#include "core/base/brand.h"
#include "core/base/time_source.h"
#include "im/read/chat_read_provider.h"
#include "people/friend_profile_page.h"
#include "phone/inbox/conversation_glyphs.h"
#include "phone/inbox/conversation_tile.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_sheets.h"
#include "phone/plus/home_plus_menu.h"
#include "chat_open/chat_page_builder.h"
#include "chat_open/pushed_chat_links.h"
#include "phone/inbox/inbox_chat_kit.h"
#include "ui/kit/home_top_actions.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/scroll_to_top_button.h"
#include "ui/nav/page_stack.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

namespace {

QPixmap inboxBlankIcon(const QColor &colour, double ratio)
{
    constexpr int kSize = 64;
    QPixmap pixmap(QSize(kSize, kSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 2.5);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawPath(conversationGlyphPath(ConversationGlyph::kChats, QRectF(4, 4, kSize - 8, kSize - 8)));
    return pixmap;
}

} // namespace

namespace {

constexpr int kTopBarHeight = 56;

// Three rounded bars while the first rows are on their way.
class InboxSkeleton : public QWidget
{
public:
    explicit InboxSkeleton(QColor fill, QWidget *parent = nullptr) : QWidget(parent), fill_(fill)
    {
        setObjectName(QStringLiteral("inboxSkeleton"));
    }
    void setFill(QColor fill)
    {
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        for (int i = 0; i < 3; ++i)
            painter.drawRoundedRect(QRectF(12, 12 + i * 68, width() - 24, 56), 8, 8);
    }

private:
    QColor fill_;
};

QLabel *plainLabel(const QString &text, const QFont &font, QColor colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

InboxPage::InboxPage(std::unique_ptr<InboxPageState> state, OvixTheme theme, QWidget *parent)
    : QWidget(parent), state_(std::move(state)), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("inboxPage"));
    const SkinPalette &palette = theme_.colours();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("inboxList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    model_ = new InboxListModel(this);
    model_->setSelfAccid(state_->args().account.accid);
    delegate_ = new ConversationTileDelegate(theme_, true, this);
    delegate_->setTeamProfiles([this]() -> const QMap<QString, TeamProfile> & { return state_->teamProfiles(); });
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);

    chrome_ = new QWidget;
    chrome_->setObjectName(QStringLiteral("inboxChrome"));
    chrome_->setFixedHeight(kTopBarHeight);
    chrome_->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(chrome_);
    bar->setContentsMargins(4, 0, 12, 0);
    auto *toTop = new ScrollToTopButton(list_, {}, false, chrome_);
    toTop->setObjectName(QStringLiteral("inboxScrollToTop"));
    bar->addWidget(toTop);
    title_ = plainLabel(QString(), theme_.font(OvixTextRole::titleMedium), palette.textPrimary, chrome_);
    title_->setObjectName(QStringLiteral("inboxTitle"));
    bar->addWidget(title_, 1);
    auto *actions = new HomeTopActions(
        theme_, QStringLiteral("inbox"),
        [self = QPointer<InboxPage>(this)] {
            if (self && self->state_->args().onOpenSearch)
                self->state_->args().onOpenSearch();
        },
        [this](QWidget *anchor) { showHomePlusMenu(anchor, this, plusMenuArgs()); }, chrome_);
    actions->setObjectName(QStringLiteral("inboxTopActions"));
    bar->addWidget(actions);
    layout->addWidget(chrome_);

    body_ = new QStackedWidget;
    skeleton_ = new InboxSkeleton(palette.neutralFill);
    body_->addWidget(skeleton_);

    errorBox_ = new QWidget;
    errorBox_->setObjectName(QStringLiteral("inboxError"));
    auto *errorLayout = new QVBoxLayout(errorBox_);
    errorLayout->addStretch(1);
    errorText_ = plainLabel(QString(), theme_.font(OvixTextRole::bodyMedium), palette.textSecondary, errorBox_);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorLayout->addWidget(errorText_);
    auto *retry = new OvixButton(theme_, QStringLiteral("重试"), {}, defaultMotionGate(), errorBox_);
    retry->setObjectName(QStringLiteral("inboxRetry"));
    retry->setAction([this] { state_->reload(); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    body_->addWidget(errorBox_);

    pull_ = new OvixPullRefresh(QStringLiteral("inboxPullRefresh"), list_, 2.5,
                                [self = QPointer<InboxPage>(this)]() -> QCoro::Task<void> {
                                    if (self)
                                        co_await self->state_->reload();
                                },
                                palette);
    body_->addWidget(pull_);

    blank_ = new QWidget;
    blank_->setObjectName(QStringLiteral("inboxBlank"));
    auto *blankLayout = new QVBoxLayout(blank_);
    blankLayout->addStretch(1);
    // No icon font ships: the empty list's mark is our own outline, stroked at 64 in the hint colour.
    auto *glyph = new QLabel(blank_);
    glyph->setObjectName(QStringLiteral("inboxBlankIcon"));
    glyph->setPixmap(inboxBlankIcon(palette.textHint, devicePixelRatioF()));
    glyph->setAlignment(Qt::AlignCenter);
    blankLayout->addWidget(glyph);
    auto *blankTitle = plainLabel(QStringLiteral("还没有会话"), theme_.font(OvixTextRole::titleMedium),
                                  palette.textPrimary, blank_);
    blankTitle->setAlignment(Qt::AlignCenter);
    blankLayout->addWidget(blankTitle);
    auto *blankBody = plainLabel(QStringLiteral("点右上角 ＋ 发起单聊或群聊"), theme_.font(OvixTextRole::bodyMedium),
                                 palette.textSecondary, blank_);
    blankBody->setAlignment(Qt::AlignCenter);
    blankLayout->addWidget(blankBody);
    blankLayout->addStretch(1);
    body_->addWidget(blank_);
    layout->addWidget(body_, 1);

    hold_ = systemTimers().createTimer([this] {
        held_ = true;
        longPressAt(pressAt_);
    });
    state_->setScreen(screen());
    connect(state_.get(), &InboxPageState::changed, this, &InboxPage::render);
    applyTheme(theme_);
    render();
}

InboxPage::~InboxPage()
{
    // The state's calls reach the screen: they end before the widgets go.
    state_->end();
}

void InboxPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (started_)
        return;
    started_ = true;
    state_->start();
}

void InboxPage::applyTheme(const OvixTheme &theme)
{
    theme_ = theme;
    delegate_->setTheme(theme);
    QPalette bar = chrome_->palette();
    bar.setColor(QPalette::Window, theme.colours().surface);
    chrome_->setPalette(bar);
    static_cast<InboxSkeleton *>(skeleton_)->setFill(theme.colours().neutralFill);
    list_->viewport()->update();
}

QString InboxPage::title() const { return title_->text(); }

QString InboxPage::bodyKey() const { return body_->currentWidget()->objectName(); }

void InboxPage::render()
{
    const ConversationRows shown = state_->visible();
    const int unread = inboxUnreadSplit(shown).second;
    const QString name = Brand::current().displayName;
    title_->setText(unread >= 1 ? name + QStringLiteral(" (") + QString::number(unread) + QLatin1Char(')') : name);
    if (state_->loading()) {
        body_->setCurrentWidget(skeleton_);
    } else if (state_->error()) {
        errorText_->setText(*state_->error());
        body_->setCurrentWidget(errorBox_);
    } else if (!state_->teamGateOpen() && shown.isEmpty()) {
        body_->setCurrentWidget(skeleton_);
    } else if (!shown.isEmpty()) {
        body_->setCurrentWidget(pull_);
    } else {
        body_->setCurrentWidget(blank_);
    }
    model_->setRows(shown);
}

bool InboxPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_ && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The menu key opens the sheet of the current row (the top row when none is current).
        const QModelIndex current = list_->currentIndex().isValid() ? list_->currentIndex() : model_->index(0);
        if (const ConversationRow row = model_->rowAt(current.row()))
            state_->showActions(*row);
        return true;
    }
    if (watched != list_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        state_->pressPointer();
        pressAt_ = mouse->position().toPoint();
        held_ = false;
        if (mouse->button() == Qt::LeftButton)
            hold_->start(kLongPress);
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if ((mouse->position().toPoint() - pressAt_).manhattanLength() > 8)
            hold_->stop();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        hold_->stop();
        const bool tap = !held_ && mouse->button() == Qt::LeftButton
                         && (mouse->position().toPoint() - pressAt_).manhattanLength() <= 8;
        state_->releasePointer();
        if (tap)
            tapAt(mouse->position().toPoint());
        break;
    }
    case QEvent::ContextMenu: {
        hold_->stop();
        held_ = true;
        longPressAt(static_cast<QContextMenuEvent *>(event)->pos());
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void InboxPage::tapAt(const QPoint &point)
{
    const QModelIndex index = list_->indexAt(point);
    const ConversationRow row = model_->rowAt(index.row());
    if (!row)
        return;
    const QRect rect = list_->visualRect(index);
    const ConversationTileGeometry g = conversationTileGeometry(rect, UnreadMark::None, 0, 0);
    if (g.avatar.contains(point)) {
        state_->openProfile(*row);
        return;
    }
    state_->open(*row);
}

void InboxPage::longPressAt(const QPoint &point)
{
    const ConversationRow row = model_->rowAt(list_->indexAt(point).row());
    state_->releasePointer();
    if (row)
        state_->showActions(*row);
}

HomePlusMenuArgs homePlusMenuArgsFrom(const InboxPageArgs &args, const OvixTheme &theme, InboxPageState *list)
{
    HomePlusMenuArgs plus = homePlusMenuArgsOf(inboxChatKit(args, theme), inboxChatScreens(args, theme, list));
    // The list's own client, which it follows itself.
    plus.client = args.client;
    return plus;
}

HomePlusMenuArgs InboxPage::plusMenuArgs()
{
    HomePlusMenuArgs plus = homePlusMenuArgsFrom(state_->args(), theme_, state_.get());
    plus.onAfterChat = [self = QPointer<InboxPage>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->state_->reload();
    };
    plus.onOpenHidden = state_->args().onOpenHidden;
    return plus;
}

InboxScreen InboxPage::screen()
{
    QPointer<InboxPage> self(this);
    InboxScreen screen;
    screen.onTop = [self] {
        const PageRoute *route = self ? PageRoute::of(self) : nullptr;
        return !route || route->isCurrent();
    };
    screen.snack = [self](QString text) {
        if (!self)
            return;
        if (QPointer<OvixToast> toast = showOvixToast(self, text, self->theme_))
            toast->holdFor(std::chrono::seconds(4));
    };
    screen.showActions = [self](ConversationSummary row) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await showConversationActions(self, self->theme_, row);
    };
    screen.confirmDelete = [self](QString body) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await confirmConversationDelete(self, self->theme_, body);
    };
    screen.openChat = [self](ConversationSummary row, std::function<void(ConversationActivity)> onActivity,
                             std::function<void(QString, bool, bool)> onFlags) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const ChatPageKit kit = inboxChatKit(self->state_->args(), self->theme_);
        ChatFaceLinks face;
        face.onActivity = [onActivity = std::move(onActivity)](const ConversationActivity &activity) {
            if (onActivity)
                onActivity(activity);
        };
        face.onSessionFlags = std::move(onFlags);
        co_await pushChatPage(self, kit, pushedChatLinks(kit, std::move(face)), ChatOpening{std::move(row), std::nullopt, {}});
    };
    screen.openProfile = [self](ConversationSummary row) {
        PageStack *stack = self ? PageStack::of(self) : nullptr;
        if (!stack)
            return;
        stack->open(phoneFriendProfilePage(self->state_.get(), self->theme_, row), {QStringLiteral("friendProfile")});
    };
    screen.nextFrame = [self]() -> QCoro::Task<void> {
        if (self)
            self->repaint();
        co_return;
    };
    return screen;
}

} // namespace orvane

#include "moc_inbox_page.cpp"
