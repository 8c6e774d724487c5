#include "chat/screens/chat_page.h"

#include "chat/rows/chat_audio_playback.h"

#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/team_share_avatar.h"
#include "ui/nav/page_stack.h"
#include "ui/window/app_visibility.h"
#include "ui/window/paint_outgoing_frame.h"
#include "chat/chat_run_services.h"
#include "chat/composer/file_dialog_port.h"
#include "chat/media/chat_file_card.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_media_rows.h"
#include "chat/media/chat_video_fullscreen_page.h"
#include "chat/media/chat_video_posters.h"
#include "chat/pins/chat_pin_views.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "chat/rows/chat_row_style.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chat_page_state.h"
#include "chat/screens/chat_page_team_view.h"
#include "chat/screens/chatting_route_hold.h"
#include "chat/composer/dsk_composer.h"
#include "chat/widgets/chat_action_menu.h"
#include "chat/widgets/chat_edit_dialog.h"
#include "chat/widgets/chat_location_dialogs.h"
#include "chat/widgets/chat_forward_choice.h"
#include "chat/select/chat_select_actions.h"
#include "chat/select/chat_select_bar.h"
#include "core/base/debug_log.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_storage_service.h"
#include "media/files/chat_file_cache.h"
#include "media/pictures/chat_image_cache.h"
#include "media/video/video_landing.h"
#include "media/video/video_player.h"
#include "media/video/video_poster_child.h"

#include <QApplication>
#include <QColor>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

namespace orvane {
namespace {

std::optional<AppLifecycleState> chatLifecycleOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::Paused;
    }
    return std::nullopt;
}

// The message list, its rows inset from the page header above and the composer below: a
// history shorter than the view starts clear of the header instead of flush under it.
class ChatMessageListView final : public QListView
{
public:
    static constexpr int kInset = 12;

    explicit ChatMessageListView(QWidget *parent) : QListView(parent) { setViewportMargins(0, kInset, 0, kInset); }
};

QLabel *chatPlainLabel(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// What a batch action of the bar runs; the state runs it at most once, while it lives.
std::function<QCoro::Task<void>()> chatBatchAction(ChatPageState *state, ChatBatchKind kind)
{
    return [state, kind]() -> QCoro::Task<void> {
        switch (kind) {
        case ChatBatchKind::forward:
            return state->batchForward();
        case ChatBatchKind::copy:
            return state->batchCopy();
        case ChatBatchKind::favorite:
            return state->batchFavorite();
        case ChatBatchKind::remove:
            return state->batchDelete();
        case ChatBatchKind::recall:
            return state->batchRecall();
        }
        return state->batchCopy();
    };
}

} // namespace

ChatPage::ChatPage(ChatPageParams params, OvixTheme theme, ChatPageServices services, QWidget *parent)
    : QWidget(parent), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("chatPage"));
    const SkinPalette &colours = theme_.colours();
    setAutoFillBackground(true);
    QPalette pagePalette = palette();
    pagePalette.setColor(QPalette::Window, colours.pageBg);
    pagePalette.setColor(QPalette::WindowText, colours.textPrimary);
    setPalette(pagePalette);
    QPointer<AppVisibility> foreground = services.foreground;
    foreground_ = foreground;
    run_ = services.run;
    if (!run_) {
        media::ChatFileServices fileServices;
        if (const std::shared_ptr<NimSession> &nim = params.nim)
            fileServices.storage = &nim->sdk().storageService();
        run_ = createChatRunServices(fileServices);
    }
    services.run = run_;
    state_ = new ChatPageState(std::move(params), std::move(services), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Embedded in the desktop shell the stage draws the conversation's title itself.
    if (!state_->params().desktop)
        column->addWidget(buildHeader());

    banner_ = chatPlainLabel(QStringLiteral("chatNimDegradedBanner"), this);
    banner_->setText(ChatPageState::kNimSyncUnavailableText);
    banner_->setContentsMargins(12, 6, 12, 6);
    banner_->setAutoFillBackground(true);
    QPalette bannerPalette = banner_->palette();
    bannerPalette.setColor(QPalette::Window, colours.softFill);
    bannerPalette.setColor(QPalette::WindowText, colours.warning);
    banner_->setPalette(bannerPalette);
    column->addWidget(banner_);

    hint_ = chatPlainLabel(QStringLiteral("chatTeamHistoryHint"), this);
    hint_->setContentsMargins(12, 4, 12, 4);
    QPalette hintPalette = hint_->palette();
    hintPalette.setColor(QPalette::WindowText, colours.textHint);
    hint_->setPalette(hintPalette);
    column->addWidget(hint_);

    selectBar_ = new ChatSelectBar(theme_, this);
    selectBar_->hide();
    connect(selectBar_, &ChatSelectBar::cancelRequested, state_, &ChatPageState::exitSelect);
    connect(selectBar_, &ChatSelectBar::selectAllRequested, state_, &ChatPageState::selectAll);
    column->addWidget(selectBar_);

    pinBar_ = new ChatPinBar(theme_, this);
    connect(pinBar_, &QAbstractButton::clicked, this, &ChatPage::openPins);
    column->addWidget(pinBar_);

    auto *body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    column->addWidget(body, 1);
    // The shell's embedded page writes through the desktop composer, the legacy shell's through
    // the first one; a page pushed as a route of its own (and every page of the phone layout)
    // through the phone composer.
    composer_ = new ChatComposerArea(*state_, theme_, this);
    column->addWidget(composer_);
    // In place of the composer while messages are picked.
    selectActions_ = new ChatSelectActions(theme_, this);
    selectActions_->hide();
    connect(selectActions_, &ChatSelectActions::triggered, this, &ChatPage::runBatch);
    column->addWidget(selectActions_);

    loadingView_ = new OvixLoading(colours, OvixLoadingSize::medium, body);
    loadingView_->setObjectName(QStringLiteral("chatLoading"));
    stack_->addWidget(loadingView_);

    errorView_ = new QWidget(body);
    auto *errorColumn = new QVBoxLayout(errorView_);
    errorColumn->addStretch(1);
    errorText_ = chatPlainLabel(QStringLiteral("chatLoadError"), errorView_);
    errorText_->setFont(theme_.font(OvixTextRole::bodyMedium));
    errorColumn->addWidget(errorText_);
    retry_ = new QPushButton(QStringLiteral("重试"), errorView_);
    retry_->setObjectName(QStringLiteral("chatRetry"));
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    stack_->addWidget(errorView_);

    // A conversation that loaded without a message says so on the list's own ground, under the
    // team's history hint when there is one.
    emptyView_ = new QWidget(body);
    emptyView_->setObjectName(QStringLiteral("chatEmpty"));
    auto *emptyColumn = new QVBoxLayout(emptyView_);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    emptyHint_ = chatPlainLabel(QStringLiteral("chatEmptyHint"), emptyView_);
    emptyHint_->setFont(theme_.font(OvixTextRole::bodySmall));
    emptyColumn->addWidget(emptyHint_);
    auto *emptyText = chatPlainLabel(QStringLiteral("chatEmptyText"), emptyView_);
    emptyText->setText(QStringLiteral("还没有消息"));
    emptyText->setFont(theme_.font(OvixTextRole::bodyMedium));
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    stack_->addWidget(emptyView_);

    list_ = new ChatMessageListView(body);
    list_->setObjectName(QStringLiteral("chatMessageList"));
    list_->setAccessibleName(QStringLiteral("消息列表"));
    // Painted rows over one model; the newest sit at the bottom.
    rows_ = new ChatRowModel(this);
    delegate_ = new ChatRowDelegate(theme_, this);
    list_->setModel(rows_);
    list_->setItemDelegate(delegate_);
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);
    // Rows wrap their text to the list's width: without this a top-to-bottom list lays its
    // rows out again only when its height changes, and a narrower window overlaps them.
    list_->setWordWrap(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(0);
    QPalette listPalette = list_->palette();
    const QColor listBg = chatListGround(theme_, state_->params().desktop);
    listPalette.setColor(QPalette::Base, listBg);
    // The insets above and below the rows are the list's own ground, not the page's.
    listPalette.setColor(QPalette::Window, listBg);
    listPalette.setColor(QPalette::Text, colours.textPrimary);
    list_->setPalette(listPalette);
    list_->setAutoFillBackground(true);
    QPalette emptyPalette = emptyView_->palette();
    emptyPalette.setColor(QPalette::Window, listBg);
    emptyPalette.setColor(QPalette::WindowText, colours.textHint);
    emptyView_->setPalette(emptyPalette);
    emptyView_->setAutoFillBackground(true);
    list_->setFont(theme_.font(OvixTextRole::bodyLarge));
    banner_->setFont(theme_.font(OvixTextRole::bodySmall));
    hint_->setFont(theme_.font(OvixTextRole::bodySmall));
    stack_->addWidget(list_);

    if (header_)
        buildHeaderLeading();

    QScrollBar *bar = list_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ChatPage::onScrollValue);
    connect(bar, &QScrollBar::rangeChanged, this, &ChatPage::onScrollRange);
    // Older rows arrive above the view: the distance to the newest end is what stays.
    connect(rows_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int) {
        if (first < rows_->rowCount() && rows_->rowCount() > 0)
            keepOffset_ = true;
    });
    // Rows that leave above the newest (the loading row) must not move the view either.
    connect(rows_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int, int last) {
        if (last < rows_->rowCount() - 1)
            keepOffset_ = true;
    });
    connect(delegate_, &ChatRowDelegate::activated, state_, &ChatPageState::activateRow);
    // The teams of shared team cards are fetched once for this page; a team that arrives only
    // changes how its avatar is painted.
    teamAvatars_ = new TeamShareAvatars(state_->client(), state_->params().session, this);
    delegate_->setTeamAvatars(teamAvatars_);
    connect(teamAvatars_, &TeamShareAvatars::changed, list_->viewport(), qOverload<>(&QWidget::update));
    // A just staged bubble is painted before its heavy work starts; once the page is gone
    // there is nothing to paint.
    state_->hooks().paintSoon = [page = QPointer<QWidget>(this)] { return paintOutgoingFrame(page.data()); };
    // "多选" of the message menu: the composer gives up the focus before it is hidden.
    state_->hooks().enterSelect = [this](const ChatMessage &message) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && composer_ && composer_->isAncestorOf(focus))
            focus->clearFocus();
        state_->enterSelect(message);
    };
    // The dialogs of the message menu's actions, over this page's window.
    state_->hooks().showActionMenu = [this](QList<ChatMenuRow> rows) {
        return showChatActionMenu(this, theme_, std::move(rows));
    };
    state_->hooks().confirmRecall = [this](QString text) { return confirmChatRecall(this, theme_, std::move(text)); };
    state_->hooks().editText = [this](QString body) { return showChatEditDialog(this, theme_, std::move(body)); };
    state_->hooks().showLocating = [this] { return showChatLocating(this, theme_); };
    state_->hooks().promptLocationSettings = [this](QString message) {
        return showChatLocationDenied(this, theme_, std::move(message));
    };
    state_->hooks().confirmLocation = [this](ChatLocation location) {
        return confirmChatLocation(this, theme_, std::move(location));
    };
    state_->hooks().pickForwardTarget = [this](ChatForwardExclusion exclusion) {
        const std::shared_ptr<NimSession> &nim = state_->params().nim;
        return chooseChatForwardTarget(this, theme_, state_->client(), state_->params().session,
                                       nim ? &nim->sdk() : nullptr, std::move(exclusion), state_->params().pushPage,
                                       state_->params().friendFaces);
    };
    state_->hooks().focusComposer = [this] {
        if (composer_)
            composer_->focusField();
    };
    connect(state_, &ChatPageState::revealMessage, this, &ChatPage::reveal);
    connect(state_, &ChatPageState::pinUnavailable, this,
            [this](const TeamPinnedItem &pin) { showChatPinUnavailable(this, theme_, pin); });
    connect(state_->model(), &QAbstractItemModel::modelReset, this,
            [this] { QTimer::singleShot(0, this, [this] { list_->scrollToBottom(); }); });

    connect(retry_, &QPushButton::clicked, state_, &ChatPageState::retry);
    connect(state_, &ChatPageState::changed, this, &ChatPage::render);
    connect(state_, &ChatPageState::stickToLatest, this, &ChatPage::animateToNewest);
    connect(state_, &ChatPageState::announcementPrompt, this, &ChatPage::promptAnnouncement);
    // The kit's toast has one duration; the shorter transport notice shows as long.
    connect(state_, &ChatPageState::snackFor, this,
            [this](const QString &text, int) { showOvixToast(this, text, theme_); });
    connect(state_, &ChatPageState::snack, this,
            [this](const QString &text) { showOvixToast(this, text, theme_); });

    state_->setMediaCaches(run_->images.get(), run_->files.get());
    fileBackend_ = std::make_unique<ChatFileCacheBackend>(*run_->files);
    mediaRows_ = new ChatMediaRows(*run_->imageFetcher, *fileBackend_, this, run_->pictures.get());
    mediaRows_->attach(*delegate_, *list_);
    mediaRows_->setAudioPlayback(&state_->audioPlayback());
    {
        // Videos play from the run's file cache, which lands them with the session's token.
        ChatVideoPosters::Landing landing = [run = run_](ChatMessage message) {
            return media::landVideoForPlayback(*run->files, chatFileRefOf(message));
        };
        // Posters come from child processes that die with the page.
        auto *videos = new ChatVideoPosters(run_->files ? std::move(landing) : ChatVideoPosters::Landing(),
                                            std::make_shared<media::VideoPosterChildren>(),
                                            [] { return media::createQtVideoPlayer(true); }, this);
        videos->setOpener([anchor = QPointer<QWidget>(list_)](VideoFullscreenRequest request) {
            return pushChatVideoFullscreen(anchor, std::move(request));
        });
        mediaRows_->setVideoPosters(videos);
    }
    // Only the desktop page's file cards offer "另存为", and only there is a save dialog.
    if (state_->params().desktop && state_->params().desktopComposer)
        mediaRows_->setSaveDialogs(std::make_shared<QtFileDialogPort>());
    connect(mediaRows_, &ChatMediaRows::notice, this, [this](const QString &text) { showOvixToast(this, text, theme_); });
    if (foreground) {
        // A window hidden to the tray or minimised is the background: nothing is marked read
        // there. A shown window behind another program is still in front.
        foreground->install();
        connect(foreground, &AppVisibility::changed, this, [this](bool now) {
            state_->didChangeAppLifecycleState(now ? AppLifecycleState::Resumed : AppLifecycleState::Hidden);
        });
        if (!foreground->isForeground())
            state_->didChangeAppLifecycleState(AppLifecycleState::Hidden);
    } else {
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (const auto mapped = chatLifecycleOf(state))
                state_->didChangeAppLifecycleState(*mapped);
        });
    }
    render();
}

ChatPage::~ChatPage() { state_->dispose(); }

AppVisibility *ChatPage::foreground() const { return foreground_.data(); }

void ChatPage::start()
{
    if (started_)
        return;
    started_ = true;
    state_->initState();
    // Embedded in the desktop stage the route is the window's root screen.
    state_->chattingHold().attach(PageRoute::of(this));
    // A back action while picking ends the picking instead of leaving.
    if (PageRoute *route = PageRoute::of(this)) {
        route->addPopGuard([state = QPointer<ChatPageState>(state_)] {
            if (!state || !state->selecting())
                return true;
            state->exitSelect();
            return false;
        });
    }
    render();
}

bool ChatPage::event(QEvent *event)
{
    // Esc inside the page ends picking before the window's own Esc (back, dismiss) sees it.
    if (event->type() == QEvent::ShortcutOverride && state_->selecting() && !state_->batchBusy()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            state_->exitSelect();
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ChatPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
    state_->chattingHold().setInView(true);
    // The header's back control is decided as the page is shown in its stack.
    if (title_)
        elideTitle();
}

void ChatPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    state_->chattingHold().setInView(false);
}

QWidget *ChatPage::buildHeader()
{
    const SkinPalette &colours = theme_.colours();
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("chatHeader"));
    header_->setFixedHeight(52);
    header_->setAutoFillBackground(true);
    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::Window, colours.barBg);
    headerPalette.setColor(QPalette::ButtonText, colours.textPrimary);
    header_->setPalette(headerPalette);
    auto *row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    // The leading slots go first, once the list they watch exists; the title keeps 16 clear.
    row->addSpacing(16);
    const bool team = state_->isTeam();
    title_ = new QPushButton(header_);
    title_->setObjectName(team ? QStringLiteral("chatTitleTeam") : QStringLiteral("chatTitlePeer"));
    title_->setAccessibleName(team ? QStringLiteral("群名片") : QStringLiteral("用户资料"));
    title_->setFlat(true);
    title_->setCursor(Qt::PointingHandCursor);
    title_->setFont(theme_.font(OvixTextRole::titleMedium));
    // A styled button draws its text in the sheet's colour, not the palette's: without one the
    // title stays near black, unreadable on the dark skin's bar.
    title_->setStyleSheet(QStringLiteral("text-align: left; border: none; color: %1;").arg(colours.textPrimary.name()));
    row->addWidget(title_, 1);
    settings_ = new QPushButton(QStringLiteral("···"), header_);
    settings_->setObjectName(QStringLiteral("chatSettingsAction"));
    settings_->setAccessibleName(team ? QStringLiteral("群设置") : QStringLiteral("聊天设置"));
    settings_->setFlat(true);
    settings_->setCursor(Qt::PointingHandCursor);
    settings_->setFixedSize(40, 36);
    row->addWidget(settings_);
    connect(title_, &QPushButton::clicked, state_, &ChatPageState::openChatSettings);
    connect(settings_, &QPushButton::clicked, state_, &ChatPageState::openChatSettings);
    return header_;
}

void ChatPage::buildHeaderLeading()
{
    // The history keeps its newest row at the bottom: the jump goes there, and shows once the
    // reader has scrolled up away from it.
    const AppBarScrollToTopSlots slots = appBarScrollToTopSlots(
        header_, list_, [this](bool showing) { setLatestShowing(showing); }, latestShowing_, true);
    leading_ = slots.leading;
    static_cast<QHBoxLayout *>(header_->layout())->insertWidget(0, leading_);
}

void ChatPage::setLatestShowing(bool showing)
{
    if (showing == latestShowing_)
        return;
    latestShowing_ = showing;
    // Room for the button only while it shows.
    leading_->setShowing(showing);
    elideTitle();
}

void ChatPage::elideTitle()
{
    // One line; what does not fit ends in an ellipsis.
    const int lead = leading_ ? leading_->leadingWidth() : 0;
    const int room = std::max(40, width() - lead - 16 - 8 - 40 - 24);
    title_->setText(title_->fontMetrics().elidedText(state_->title(), Qt::ElideRight, room));
}

void ChatPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (window())
        delegate_->setWindowHeight(window()->height());
    if (title_)
        elideTitle();
}

void ChatPage::setAvatarPictures(std::function<std::optional<QPixmap>(const QString &url)> avatars)
{
    showsPictures_ = bool(avatars);
    mediaRows_->attach(*delegate_, *list_, std::move(avatars));
}

QWidget *ChatPage::announcementDialog() const { return announcement_.data(); }

void ChatPage::promptAnnouncement(const QString &teamId, const QString &hash, const QString &text)
{
    if (announcement_)
        return;
    auto *dialog = new ChatAnnouncementDialog(text, theme_, this);
    announcement_ = dialog;
    connect(dialog, &ChatAnnouncementDialog::closed, state_,
            [state = state_, teamId, hash] { state->announcementClosed(teamId, hash); });
}

void ChatPage::render()
{
    const ChatPageState &state = *state_;
    if (title_) {
        elideTitle();
        settings_->setVisible(state.settingsAvailable());
    }
    const QList<SharedChatRow> rows = state.rowItems();
    const bool empty = !chatRowsHoldSlots(rows);
    rows_->apply(rows);
    banner_->setVisible(state.nimDegraded());
    hint_->setText(state.teamHint());
    pinBar_->setPins(state.pinBarShown() ? state.pins() : QList<TeamPinnedItem>());
    const bool selecting = state.selecting();
    selectBar_->setVisible(selecting);
    selectActions_->setVisible(selecting);
    if (composer_)
        composer_->setVisible(!selecting);
    if (selecting) {
        const int picked = int(state.picked().size());
        selectBar_->render(picked, state.allSelected(), state.anySelectable(), state.batchBusy());
        selectActions_->render(picked > 0 && !state.batchBusy(), state.batchRecallOffered());
    }
    if (state.loading()) {
        stack_->setCurrentWidget(loadingView_);
    } else if (state.error()) {
        errorText_->setText(*state.error());
        retry_->setVisible(*state.error() != ChatPageState::kTeamDeletedText);
        stack_->setCurrentWidget(errorView_);
    } else if (empty) {
        emptyHint_->setText(state.teamHint());
        emptyHint_->setVisible(state.showTeamWindowHint());
        stack_->setCurrentWidget(emptyView_);
    } else {
        if (stack_->currentWidget() != list_)
            QTimer::singleShot(0, this, [this] { list_->scrollToBottom(); });
        stack_->setCurrentWidget(list_);
    }
    // The list shows the hint as its top row and the empty state above its text; only without
    // either does it stand alone.
    hint_->setVisible(state.showTeamWindowHint() && stack_->currentWidget() != list_
                      && stack_->currentWidget() != emptyView_);
}

QCoro::Task<void> ChatPage::runBatch(ChatBatchKind kind)
{
    QPointer<ChatPage> self(this);
    try {
        auto running = state_->runBatch(chatBatchAction(state_, kind));
        co_await running;
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("批量操作 失败 ") + QString::fromUtf8(failure.what()));
        if (self)
            showOvixToast(this, QStringLiteral("操作没有完成"), theme_);
    } catch (...) {
        if (self)
            showOvixToast(this, QStringLiteral("操作没有完成"), theme_);
    }
}

QCoro::Task<void> ChatPage::openPins()
{
    QPointer<ChatPage> self(this);
    auto choosing = openChatPinSheet(this, theme_, state_->pins(), state_->canPinMessages());
    const std::optional<ChatPinSheetAction> chosen = co_await choosing;
    if (!self || !chosen || !state_->mounted())
        co_return;
    if (chosen->jump) {
        auto jumping = state_->jumpToPin(*chosen->jump);
        co_await jumping;
    } else if (chosen->unpin) {
        auto unpinning = state_->unpinMessage(*chosen->unpin);
        co_await unpinning;
    }
}

void ChatPage::onScrollValue(int value)
{
    QScrollBar *bar = list_->verticalScrollBar();
    offsetFromNewest_ = bar->maximum() - value;
    state_->setScrollOffset(double(offsetFromNewest_));
    if (value == bar->minimum() && bar->maximum() > bar->minimum())
        state_->onScrolledToOldest();
}

void ChatPage::onScrollRange(int, int max)
{
    QScrollBar *bar = list_->verticalScrollBar();
    const int rows = rows_->rowCount();
    const bool sameRows = std::exchange(rowsAtRange_, rows) == rows;
    if (keepOffset_) {
        keepOffset_ = false;
        bar->setValue(max - offsetFromNewest_);
        return;
    }
    // On its way to the newest message the list goes to where the newest is now.
    if (follow_ && follow_->state() == QAbstractAnimation::Running) {
        follow_->setEndValue(max);
        return;
    }
    // A row that grows in place (a picture or poster that loaded, a narrower window) keeps a
    // chat that sat at its newest message there; new rows follow with their own animation.
    if (sameRows && state_->pinnedToLatest()) {
        bar->setValue(max);
        offsetFromNewest_ = 0;
        state_->setScrollOffset(0.0);
        return;
    }
    offsetFromNewest_ = max - bar->value();
    state_->setScrollOffset(double(offsetFromNewest_));
}

void ChatPage::animateToNewest()
{
    QScrollBar *bar = list_->verticalScrollBar();
    if (follow_)
        follow_->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    follow_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChatPage::reveal(const QString &rowKey, double alignment)
{
    const QList<SharedChatRow> &rows = rows_->rows();
    const QString identity = QStringLiteral("m:") + rowKey;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i]->identity != identity)
            continue;
        // Row tops are known for every row: the view lays all of them out from cached sizes.
        const QModelIndex index = rows_->index(i);
        QScrollBar *bar = list_->verticalScrollBar();
        const QRect rect = list_->visualRect(index);
        const int top = bar->value() + rect.top();
        const int target = top - int(alignment * (list_->viewport()->height() - rect.height()));
        bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
        return;
    }
}

} // namespace orvane

#include "moc_chat_page.cpp"
