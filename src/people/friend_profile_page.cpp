/*
 * Builds the profile page of one person and keeps it in step with a `FriendProfileState`, which
 * holds the data and carries out the friend operations. Taps start coroutines that ask the user
 * where needed and then call the state; the state's `changed` signal leads back to `render()`,
 * which copies everything onto widgets that `buildBody()` made once. Opening a chat, hiding and
 * clearing run in the page itself, each with its own in-progress flag. Every coroutine that
 * touches the page after a wait holds it through a `QPointer` and checks that first, since the
 * page may be destroyed meanwhile.
 */
#include "people/friend_profile_page.h"

#include "chat/settings/chat_settings_page.h"
#include "contacts/friend_consent_watch.h"
#include "contacts/person_name_book.h"
#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/records/chat_card.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "friends/contact_tag_assign_page.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_profile_state.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/read/chat_read_provider.h"
#include "im/session/nim_session.h"
#include "im/stores/notify_runtime_books.h"
#include "imsdk/nim_friend_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_user_service.h"
#include "people/friend_profile_chat.h"
#include "people/friend_profile_dialogs.h"
#include "teams/team_picker_page.h"
#include "ui/kit/avatar.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtMath>

namespace orvane {

// The star of the title bar: filled while the friend is starred.
class ProfileStarButton final : public QAbstractButton
{
public:
    // `colour` is the outline used while the friend is not starred; the starred look has its own
    // fixed colour in `paintEvent()`.
    explicit ProfileStarButton(QColor colour) : colour_(std::move(colour))
    {
        setObjectName(QStringLiteral("friendProfile-star"));
        setToolTip(QStringLiteral("特别关注"));
        setAccessibleName(QStringLiteral("特别关注"));
        setCursor(Qt::PointingHandCursor);
        // Not checkable, so a click alone changes nothing here. The click asks the state to
        // toggle, and the star follows only when `render()` calls `setStarred()` with what the
        // state then says.
        setCheckable(false);
        setFixedSize(40, 40);
    }
    // Called on each render, so an unchanged value returns before the repaint. The accessible
    // description changes along with the fill, because the fill alone tells a screen reader
    // nothing.
    void setStarred(bool starred)
    {
        if (starred_ == starred)
            return;
        starred_ = starred;
        setAccessibleDescription(starred ? QStringLiteral("已特别关注") : QString());
        update();
    }
    bool starred() const { return starred_; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPointF c = QRectF(rect()).center();
        QPainterPath star;
        // Ten corners, 36 degrees apart, alternate between the outer radius 9.5 and the inner 4.2,
        // starting straight up because y grows downwards. In the 40 by 40 button the centre is
        // (20, 20): corner 0 lands at (20, 10.5) and corner 1, at -54 degrees, at about (22.5,
        // 16.6).
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? 9.5 : 4.2;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(c.x() + radius * qCos(angle), c.y() + radius * qSin(angle));
            i == 0 ? star.moveTo(point) : star.lineTo(point);
        }
        star.closeSubpath();
        QColor colour = starred_ ? QColor(0xFF, 0xB4, 0x00) : colour_;
        // Dimmed to 97 of 255, about 38 percent, whichever colour was picked. Pen and brush are
        // both made from `colour` afterwards, so the dimming reaches the outline and the fill.
        if (!isEnabled())
            colour.setAlpha(97);
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(starred_ ? QBrush(colour) : Qt::NoBrush);
        painter.drawPath(star);
    }

private:
    QColor colour_;
    bool starred_ = false;
};

namespace {

// Written as alpha, red, green, blue, so it has to be read with `QColor::fromRgba`; the leading FF
// makes it opaque.
constexpr QRgb kProfileAccent = 0xFF2F6B49;


// A tap row of the profile: the label at the left, then what the caller adds.
FriendTapRow *profileRow(const OvixTheme &theme, const QString &key, const QString &label)
{
    // The label is added without a stretch, so the caller must add one, or a stretching widget,
    // before the chevron for the chevron to reach the right edge.
    auto *row = new FriendTapRow(theme, key, 52);
    row->setAccessibleName(label);
    row->line()->setContentsMargins(16, 0, 12, 0);
    row->line()->setSpacing(8);
    row->line()->addWidget(friendLabel(theme, label, 15, theme.colours().textPrimary));
    return row;
}

// What the profile says about a failure of its chat opening: the unknown person, else the
// usual wording.
QString profileOpenFailure(const std::exception_ptr &failure)
{
    // Rethrowing is the way to get at the type inside an `exception_ptr`. A `CoreException` with
    // status 404 returns the not-found text; one with status 500, or a different exception type,
    // leaves its handler and reaches `presentError()`. The empty catch-all is needed, since
    // without it the other types would escape from here.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        if (core.status() == 404)
            return FriendProfileState::kNotFound;
    } catch (...) {
    }
    return presentError(failure).trimmed();
}

} // namespace

// The base class is initialised before the members, so the theme is read from `inputs` before
// `inputs` is moved into `inputs_`. From the body on, only `inputs_` may be used.
FriendProfilePage::FriendProfilePage(FriendProfileInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("friendProfilePage"));
    FriendProfileSeams seams;
    // Passes a loaded person's names to the books that notifications use. It touches nothing of
    // the page, so unlike the seams below it needs no guard.
    seams.rememberPerson = [](const FriendInfo &person) {
        NameBookFriend known;
        known.accid = person.accid;
        known.remark = person.remark;
        known.displayName = person.serverDisplayName;
        known.nickname = person.nickname;
        known.alias = person.alias;
        rememberNotifyFriends({known});
    };
    // The state keeps these functions and work it started can call them late. The pointer turns
    // null when the page is destroyed, which makes such a call do nothing.
    const QPointer<FriendProfilePage> self(this);
    seams.clearConversation = [self](ConversationSummary conversation) -> QCoro::Task<void> {
        // The outer lambda is a plain function that returns a task, not a coroutine. With the page
        // gone it still has to return something awaitable, so it runs an empty coroutine; that one
        // captures nothing and so cannot be left pointing into a destroyed lambda.
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return performClearConversation(
            std::move(conversation), self->inputs_.screens.client, self->readPort(),
            [self](QString text) {
                if (self)
                    self->snack(text);
            },
            self->inputs_.onCleared, self->inputs_.screens.session, self->clearServices());
    };
    seams.watchConsent = [self](const QString &accid, const QString &shownName) {
        if (self)
            self->watchConsent(accid, shownName);
    };
    seams.closePage = [self] {
        if (self)
            closeFriendPage(self, QVariant(true));
    };
    // Made before the bar, which asks it for the title. The caller's conversation is set before
    // `changed` is connected, so a signal from that call cannot reach `render()` while the widgets
    // do not exist yet.
    state_ = new FriendProfileState(inputs_.screens, inputs_.opening, inputs_.sourceTeamId, std::move(seams), this);
    if (inputs_.conversation)
        state_->setConversation(inputs_.conversation);

    const OvixTheme &theme = inputs_.screens.theme;
    bar_ = new FriendPageBar(theme, state_->title(), QStringLiteral("friendProfile-title"));
    actions_ = new QWidget;
    auto *actionLine = new QHBoxLayout(actions_);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(0);
    star_ = new ProfileStarButton(theme.topBar.foreground);
    more_ = new FriendMenuButton(theme.topBar.foreground, QStringLiteral("friendProfile-more"));
    actionLine->addWidget(star_);
    actionLine->addWidget(more_);
    actions_->setFixedSize(80, 40);
    connect(star_, &QAbstractButton::clicked, this, [this] { state_->toggleStar(); });
    connect(more_, &QAbstractButton::clicked, this, [this] { openMore(); });
    bar_->setTrailing(actions_);
    setAppBar(bar_);

    // Has to come before the connections and the first `render()`, which use the widgets it
    // creates without checking them.
    buildBody();
    connect(state_, &FriendProfileState::changed, this, [this] { render(); });
    connect(state_, &FriendProfileState::notice, this, [this](const QString &text) { snack(text); });
    // The hide switch shows what the controller holds, so a change made elsewhere in the app has
    // to redraw this page too.
    if (HiddenConversationController *controller = hiddenController())
        hiddenChanges_ = connect(controller, &HiddenConversationController::changed, this, [this] { render(); });
    render();

    subscribe();
    state_->loadCard();
    // A conversation given by the caller is taken as it is; the lookup runs only without one. The
    // returned task is dropped on purpose: QCoro tasks start at once and run on without an owner,
    // as do those started from the tap handlers.
    if (!inputs_.conversation)
        discoverConversation();
}

FriendProfilePage::~FriendProfilePage()
{
    // Qt would drop these by itself, but only in the `QObject` destructor, when this class's
    // members are already gone. Disconnecting here ends the events while the page is still whole.
    for (const QMetaObject::Connection &link : std::as_const(subscriptions_))
        disconnect(link);
    // The state is a child object of the page and is deleted later, in the base destructor, so its
    // accid can still be read here.
    FriendConsentWatch::instance().detach(state_->accid());
}

ChatSettingsPage *FriendProfilePage::chatSettings() const
{
    return settings_;
}

// The port given by the caller wins over the read model's. The result is null when there is
// neither, so code that depends on a port has to test it, as `renderChatBlock()` and
// `discoverConversation()` do.
std::shared_ptr<NimReadPort> FriendProfilePage::readPort() const
{
    if (inputs_.readPort)
        return inputs_.readPort;
    return inputs_.reads ? inputs_.reads->readPort() : nullptr;
}

HiddenConversationController *FriendProfilePage::hiddenController() const
{
    return activeHiddenConversationController();
}

// Can be none. The hide switch then shows off, and `setHidden()` returns without doing anything.
std::optional<QString> FriendProfilePage::hiddenKey() const
{
    return hiddenConversationKeyForPeer(inputs_.opening.person.accid, false);
}

// The caller's function is asked again for each clear, so the services are those current at that
// moment and not those from when the page opened.
ChatClearServices FriendProfilePage::clearServices() const
{
    return inputs_.clearServices ? inputs_.clearServices() : ChatClearServices{};
}

// Empty text is dropped here, so callers can pass on a message without testing it;
// `profileOpenFailure()`, for one, may return an empty string after trimming.
void FriendProfilePage::snack(const QString &text)
{
    if (!text.isEmpty())
        showFriendSnack(this, text, inputs_.screens.theme);
}

// Runs once and creates every lasting widget; `render()` later only fills, shows, hides and
// enables them. The exceptions are the avatar, the tag chips and the embedded chat settings, which
// are made during rendering because they depend on loaded data. The order of the two `stack_`
// pages matters: loading is index 0, the content index 1.
void FriendProfilePage::buildBody()
{
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    auto *body = new QWidget;
    stack_ = new QStackedLayout(body);
    loading_ = friendLoadingView(theme);
    loading_->setObjectName(QStringLiteral("friendProfile-loading"));
    stack_->addWidget(loading_);

    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    // Identity.
    auto *identity = new FriendBlock(theme, QStringLiteral("friendProfile-block-identity"));
    auto *identityLine = new QHBoxLayout;
    identityLine->setContentsMargins(16, 16, 16, 16);
    identityLine->setSpacing(16);
    // Left empty here. `renderIdentity()` puts the avatar in and replaces it when the name or
    // picture changes.
    avatarSlot_ = new QHBoxLayout;
    avatarSlot_->setContentsMargins(0, 0, 0, 0);
    identityLine->addLayout(avatarSlot_);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    name_ = friendLabel(theme, QString(), 20, colours.textPrimary, QStringLiteral("friendProfile-name"));
    QFont nameFont = name_->font();
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    // The name comes from a person's profile. A `QLabel` left to detect the format would draw text
    // that looks like markup as rich text; this shows it literally.
    name_->setTextFormat(Qt::PlainText);
    // An explicit minimum replaces the label's own minimum size hint, which for unwrapped text is
    // the full text width. Without it a long name could not shrink and would push the gender mark
    // out.
    name_->setMinimumWidth(40);
    // The gender mark follows the name; a long name gives way (and is cut) before it does.
    name_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    gender_ = friendLabel(theme, QString(), 16, colours.textSecondary, QStringLiteral("friendProfile-gender"));
    nameLine->addWidget(name_);
    nameLine->addWidget(gender_);
    nameLine->addStretch(1);
    lines->addLayout(nameLine);
    // These lines wrap and start out empty. `renderIdentity()` hides the ones that have nothing to
    // say, so the column closes up around them.
    const auto line = [&](const QString &key, const QColor &colour) {
        QLabel *label = friendLabel(theme, QString(), 13, colour, key);
        label->setWordWrap(true);
        lines->addWidget(label);
        return label;
    };
    account_ = line(QStringLiteral("friendProfile-account"), colours.textSecondary);
    sign_ = line(QStringLiteral("friendProfile-sign"), colours.textSecondary);
    self_ = line(QStringLiteral("friendProfile-self"), colours.textSecondary);
    missing_ = line(QStringLiteral("friendProfile-missing"), QColor::fromRgba(kFriendErrorColour));
    source_ = line(QStringLiteral("friendProfile-source"), colours.textHint);
    lines->addStretch(1);
    identityLine->addLayout(lines, 1);
    identity->column()->addLayout(identityLine);
    column->addWidget(identity);

    // Relation.
    auto *relation = new FriendBlock(theme, QStringLiteral("friendProfile-block-relation"));
    relation_ = relation;
    remarkRow_ = profileRow(theme, QStringLiteral("friendProfile-remark"), QStringLiteral("备注名称"));
    remarkValue_ = friendLabel(theme, QString(), 15, colours.textSecondary, QStringLiteral("friendProfile-remark-value"));
    remarkValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the width hint ignored, a long remark cannot widen the row; the label just takes the
    // space left by the stretch of 1. `render()` puts the full text in the tooltip for when it is
    // cut.
    remarkValue_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    remarkRow_->line()->addWidget(remarkValue_, 1);
    remarkRow_->line()->addWidget(friendChevron(colours.textHint));
    remarkRow_->setAction([this] { editRemark(); });
    relation->column()->addWidget(remarkRow_);
    tagsRow_ = profileRow(theme, QStringLiteral("friendProfile-tags"), QStringLiteral("分组标签"));
    // The row starts at 52 like its neighbours but has to grow when the chips wrap onto several
    // lines, so the height becomes a minimum and the upper limit is lifted.
    tagsRow_->setMinimumHeight(52);
    tagsRow_->setMaximumHeight(QWIDGETSIZE_MAX);
    tagsValue_ = friendLabel(theme, FriendProfileState::kUnset, 15, colours.textSecondary,
                             QStringLiteral("friendProfile-tags-value"));
    tagsValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The chips share the row with the placeholder `tagsValue_`; `renderTags()` shows exactly one
    // of the two, depending on whether there are tags.
    tagChips_ = new QWidget;
    tagChips_->setObjectName(QStringLiteral("friendProfile-tagChips"));
    tagsRow_->line()->addStretch(1);
    tagsRow_->line()->addWidget(tagsValue_);
    tagsRow_->line()->addWidget(tagChips_);
    tagsRow_->line()->addWidget(friendChevron(colours.textHint));
    tagsRow_->setAction([this] { editTags(); });
    relation->column()->addWidget(tagsRow_);
    shareRow_ = profileRow(theme, QStringLiteral("friendProfile-share"), QStringLiteral("把他推荐给朋友"));
    shareRow_->line()->addStretch(1);
    shareRow_->line()->addWidget(friendChevron(colours.textHint));
    shareRow_->setAction([this] { recommend(); });
    relation->column()->addWidget(shareRow_);
    column->addWidget(relation);

    // Chat.
    auto *chat = new FriendBlock(theme, QStringLiteral("friendProfile-block-chat"));
    chat_ = chat;
    chatColumn_ = chat->column();
    QLabel *heading = friendLabel(theme, QStringLiteral("聊天设置"), 13, colours.textSecondary,
                                  QStringLiteral("friendChatSettings"));
    heading->setContentsMargins(16, 12, 16, 4);
    // The heading must stay the first item of this column, because `renderChatBlock()` inserts the
    // chat settings at index 1 to place them right below it.
    chatColumn_->addWidget(heading);
    sessionRows_ = new QWidget;
    sessionRows_->setObjectName(QStringLiteral("friendProfile-sessionRow"));
    auto *sessionColumn = new QVBoxLayout(sessionRows_);
    sessionColumn->setContentsMargins(0, 0, 0, 0);
    sessionColumn->setSpacing(0);
    hide_ = new DskSwitch(QStringLiteral("隐藏会话"), colours);
    hide_->setObjectName(QStringLiteral("friendProfile-hide"));
    hide_->setOnChange([this](bool on) { setHidden(on); });
    sessionColumn->addLayout(friendRowInset(hide_));
    // The one-pixel line sits in a wrapper so that it can start 16 pixels in from the left and
    // still be shown or hidden as one widget.
    sessionDivider_ = new QWidget;
    sessionDivider_->setFixedHeight(1);
    auto *dividerLine = new QHBoxLayout(sessionDivider_);
    dividerLine->setContentsMargins(16, 0, 0, 0);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain `QWidget` paints its palette's window colour only with this flag set; without it the
    // divider would be invisible.
    divider->setAutoFillBackground(true);
    QPalette dividerColours = divider->palette();
    dividerColours.setColor(QPalette::Window, colours.divider);
    divider->setPalette(dividerColours);
    dividerLine->addWidget(divider);
    sessionColumn->addWidget(sessionDivider_);
    clearRow_ = profileRow(theme, QStringLiteral("friendProfile-clear"), QStringLiteral("清空聊天记录"));
    clearRow_->line()->addStretch(1);
    clearRow_->line()->addWidget(friendChevron(colours.textHint));
    clearRow_->setAction([this] { clearHistory(); });
    sessionColumn->addWidget(clearRow_);
    chatColumn_->addWidget(sessionRows_);
    column->addWidget(chat);

    // Send.
    auto *sendBlock = new FriendBlock(theme, QStringLiteral("friendProfile-block-send"));
    // Not made with `profileRow()`, because the label goes in the middle: the stretches on both
    // sides centre it in the space before the chevron.
    sendRow_ = new FriendTapRow(theme, QStringLiteral("friendProfile-send"), 52);
    sendRow_->setAccessibleName(QStringLiteral("发送消息"));
    sendRow_->line()->setContentsMargins(16, 0, 12, 0);
    sendRow_->line()->addStretch(1);
    sendRow_->line()->addWidget(friendLabel(theme, QStringLiteral("发送消息"), 15, QColor::fromRgba(kProfileAccent)));
    sendRow_->line()->addStretch(1);
    sendRow_->line()->addWidget(friendChevron(QColor::fromRgba(kProfileAccent)));
    sendRow_->setAction([this] { sendMessage(); });
    sendBlock->column()->addWidget(sendRow_);
    // `sendGap_` is the whole block and not only the row, so hiding it leaves no empty card
    // behind.
    sendGap_ = sendBlock;
    column->addWidget(sendBlock);
    column->addSpacing(16);
    column->addStretch(1);
    scroll_->setWidget(content);
    pageColumn->addWidget(scroll_, 1);

    // The add button sits under the list, outside the scrolling part.
    bottom_ = new QWidget;
    auto *bottomLine = new QHBoxLayout(bottom_);
    bottomLine->setContentsMargins(16, 8, 16, 16);
    add_ = new OvixButton(theme, QStringLiteral("添加好友"), OvixButtonLook{.variant = OvixButtonVariant::filled, .expand = true});
    add_->setKey(QStringLiteral("friendProfile-add"));
    add_->setAccessibleName(QStringLiteral("添加好友"));
    add_->setAction([this] { addFriend(); });
    waiting_ = new OvixButton(theme, QStringLiteral("等待同意"), OvixButtonLook{.variant = OvixButtonVariant::filled, .expand = true});
    waiting_->setKey(QStringLiteral("friendProfile-waiting"));
    waiting_->setAccessibleName(QStringLiteral("等待同意"));
    // Stays disabled and has no action: it only tells that a request is pending, in the place
    // where the add button would be.
    waiting_->setEnabled(false);
    bottomLine->addWidget(add_);
    bottomLine->addWidget(waiting_);
    pageColumn->addWidget(bottom_);
    stack_->addWidget(page);
    setBody(body);
}

// Reads the complete state each time and can be called at any moment after the constructor has
// built the widgets. Code that changes one of the page's own flags, such as `opening_`, must call
// it afterwards, because those flags send no signal.
void FriendProfilePage::render()
{
    const FriendProfileState &state = *state_;
    bar_->setTitle(state.title());
    const bool relation = state.showsRelation();
    actions_->setVisible(relation);
    if (relation)
        bar_->setTrailing(actions_);
    star_->setStarred(state.starred());
    star_->setEnabled(state.canStar());
    // The title and star are already up to date at this point, so the bar is right during loading.
    // The content widgets behind the loading view are left untouched until there is something to
    // show.
    if (!state.contentShown()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    stack_->setCurrentIndex(1);
    renderIdentity();

    const bool busy = state.busy();
    relation_->setVisible(relation);
    remarkValue_->setText(state.remarkText());
    remarkValue_->setToolTip(state.remarkText());
    remarkRow_->setEnabled(!busy);
    tagsRow_->setEnabled(!busy);
    shareRow_->setEnabled(!busy);
    renderTags();
    renderChatBlock();

    sendGap_->setVisible(state.showsSend());
    // `opening_` is tested beside `busy()` because the page opens the chat itself and the state
    // knows nothing of it.
    sendRow_->setEnabled(!busy && !opening_);

    const bool adds = state.showsAdd();
    bottom_->setVisible(adds);
    // Add and waiting exclude each other, and both matter only while `bottom_` is visible.
    add_->setVisible(!state.waiting());
    waiting_->setVisible(state.waiting());
    add_->setEnabled(state.canRequest());
}

void FriendProfilePage::renderIdentity()
{
    const FriendProfileState &state = *state_;
    const QString shown = state.shownName();
    // The state's avatar address is resolved through the client; without a client there is no URL
    // and the avatar is made from the name alone.
    const std::optional<QString> url =
        inputs_.screens.client ? friendFaceUrl(*inputs_.screens.client, state.avatarUrl()) : std::nullopt;
    // The avatar depends on name and URL, so the two are joined into one key. For the name "A"
    // without a picture the key is "A" and a line break, and a URL arriving later changes it. As
    // long as the key is the same the widget is kept, which spares rebuilding it on each render.
    const QString avatarKey = shown + QChar(u'\n') + url.value_or(QString());
    if (!avatar_ || avatarKey != avatarShown_) {
        // Deleting a widget also takes it out of its layout, so the slot is empty for the new one.
        // On the first run the pointer is null and the delete does nothing.
        delete avatar_;
        avatar_ = friendAvatar(inputs_.screens.theme, 64, shown, url, inputs_.screens.faces, 32.0);
        avatar_->setObjectName(QStringLiteral("friendProfile-avatar"));
        avatarSlot_->addWidget(avatar_, 0, Qt::AlignTop);
        avatarShown_ = avatarKey;
    }
    name_->setText(shown);
    name_->setToolTip(shown);
    const std::optional<int> gender = state.gender();
    // An empty optional equals neither number, so an unknown gender hides the mark just as a value
    // of 0 does. The text set below for those cases is never seen.
    gender_->setVisible(gender == 1 || gender == 2);
    gender_->setText(gender == 1 ? QStringLiteral("♂") : QStringLiteral("♀"));
    gender_->setAccessibleName(gender == 1 ? QStringLiteral("男") : QStringLiteral("女"));
    const std::optional<QString> &accountLine = state.accountLine();
    account_->setVisible(accountLine && !state.notFound());
    account_->setText(QStringLiteral("账号：") + accountLine.value_or(QString()));
    // Trimmed before the test, so a signature of nothing but spaces hides the line and does not
    // leave a blank one. The source line below follows the same rule.
    const QString sign = state.sign().value_or(QString()).trimmed();
    sign_->setVisible(!sign.isEmpty());
    sign_->setText(sign);
    self_->setVisible(state.isSelf());
    self_->setText(FriendProfileState::kSelf);
    missing_->setVisible(state.notFound());
    missing_->setText(FriendProfileState::kNotFound);
    const QString source = state.sourceLabel().value_or(QString()).trimmed();
    source_->setVisible(!source.isEmpty());
    source_->setText(source);
}

void FriendProfilePage::renderTags()
{
    const QList<ContactTag> &tags = state_->tags();
    tagsValue_->setVisible(tags.isEmpty());
    tagChips_->setVisible(!tags.isEmpty());
    QList<qint64> ids;
    for (const ContactTag &tag : tags)
        ids.append(tag.id);
    // Equal ids in the same order keep the chips as they are. The layout test matters on the first
    // run without tags: both lists are empty and equal then, but the layout has not been made yet.
    if (ids == chipIds_ && tagChips_->layout())
        return;
    chipIds_ = ids;
    const OvixTheme &theme = inputs_.screens.theme;
    // The chips wrap into lines as wide as the row leaves them.
    delete tagChips_->layout();
    // Deleting the layout, needed because a widget can have only one, does not delete the chips,
    // which are children of `tagChips_`. Only direct children are listed: a nested one would be
    // destroyed with its parent and then deleted a second time through this list.
    for (QWidget *old : tagChips_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    auto *rows = new QVBoxLayout(tagChips_);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(4);
    constexpr int kLineWidth = 260;
    QHBoxLayout *current = nullptr;
    int used = 0;
    for (const ContactTag &tag : tags) {
        QLabel *chip = friendLabel(theme, tag.name, 12, theme.colours().textPrimary,
                                   QStringLiteral("friendProfile-tagChip-") + QString::number(tag.id));
        chip->setContentsMargins(8, 2, 8, 2);
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(theme.colours().neutralFill.name()));
        const int width = chip->sizeHint().width();
        // `used` counts each placed chip plus a gap of 4. With chips 100 wide the first makes it
        // 104; the second fits, as 104 + 4 + 100 is 208; the third would reach 312, above 260, and
        // starts a new line. A chip wider than 260 still gets a line of its own.
        if (!current || used + 4 + width > kLineWidth) {
            current = new QHBoxLayout;
            current->setSpacing(4);
            // The stretch in front pushes the chips to the right edge, where the placeholder text
            // stands too.
            current->addStretch(1);
            rows->addLayout(current);
            used = 0;
        }
        current->addWidget(chip);
        used += width + 4;
    }
}

// The block needs a relation plus at least one of conversation and hidden controller. With only a
// controller it offers the hide switch; with only a conversation the clear row, and the chat
// settings too if there is a read port. The divider appears only when it has a row on both sides.
void FriendProfilePage::renderChatBlock()
{
    const FriendProfileState &state = *state_;
    HiddenConversationController *controller = hiddenController();
    const std::optional<ConversationSummary> &conversation = state.conversation();
    const bool shows = state.showsRelation() && (conversation || controller);
    chat_->setVisible(shows);
    if (!shows)
        return;
    const std::shared_ptr<NimReadPort> port = readPort();
    // Built at the first render that has both a conversation and a port, then kept, so later
    // renders do not reset what the user sees. It works on the copy of the conversation taken at
    // that moment.
    if (!settings_ && conversation && port) {
        ChatSettingsParams params;
        params.session = inputs_.screens.session;
        params.conversation = *conversation;
        params.readPort = port;
        params.localSource = inputs_.localSource;
        params.stickTops = inputs_.stickTops;
        params.profileLayout = true;
        const QPointer<FriendProfilePage> self(this);
        // The arguments are ignored and both flags are read from the settings state, so the
        // caller's function always gets the complete pair. The `settings_` test covers a call made
        // before the new page has been assigned.
        params.onChanged = [self](std::optional<bool>, std::optional<bool>) {
            if (!self || !self->settings_ || !self->inputs_.onFlagsChanged)
                return;
            const ChatSettingsState &settings = self->settings_->state();
            self->inputs_.onFlagsChanged(settings.muted(), settings.stick());
        };
        settings_ = new ChatSettingsPage(std::move(params), inputs_.screens.theme);
        settings_->setObjectName(QStringLiteral("friendProfile-chatSettings"));
        connect(&settings_->state(), &ChatSettingsState::toast, this, [this](const QString &text) { snack(text); });
        // Under the heading, above the session rows.
        chatColumn_->insertWidget(1, settings_);
        // Loaded last, when the toast connection exists and the widget is in place, so that a
        // message sent by the load itself is shown.
        settings_->state().load();
    }
    sessionRows_->setVisible(controller || conversation);
    hide_->setVisible(controller != nullptr);
    if (controller) {
        const std::optional<QString> key = hiddenKey();
        hide_->setValue(key && controller->contains(*key));
        hide_->setEnabled(!state.busy() && !hideBusy_);
    }
    sessionDivider_->setVisible(controller && conversation);
    clearRow_->setVisible(conversation.has_value());
    clearRow_->setEnabled(!clearing_);
}

// Without an IM session the page still works, but from its own loads alone: nothing then tells it
// of changes made elsewhere. The connections are kept so that the destructor can end them.
void FriendProfilePage::subscribe()
{
    const std::shared_ptr<NimSession> nim = inputs_.nim;
    if (!nim) {
        debugLog(QStringLiteral("friend profile events unavailable: no IM session"));
        return;
    }
    NimSdk &sdk = nim->sdk();
    const auto reload = [this] { reloadOnEvent(); };
    subscriptions_.append(connect(&sdk.friendService(), &NimFriendService::friendInfoChanged, this, reload));
    subscriptions_.append(connect(&sdk.userService(), &NimUserService::userProfilesChanged, this, reload));
    subscriptions_.append(connect(&sdk.userService(), &NimUserService::blockListAdded, this, reload));
    subscriptions_.append(connect(&sdk.userService(), &NimUserService::blockListRemoved, this, reload));
}

void FriendProfilePage::reloadOnEvent()
{
    // Any of these events, whoever it is about, may change what the card says.
    if (isVisible())
        state_->loadCard();
}

// Looks up the one-to-one conversation in the background. The clear row and the embedded settings
// appear once it is found; if nothing is found, the page simply stays without them.
QCoro::Task<void> FriendProfilePage::discoverConversation()
{
    QPointer<FriendProfilePage> self(this);
    std::optional<FriendConversationMuteSource> mute;
    const std::shared_ptr<NimReadPort> port = readPort();
    if (port && inputs_.reads) {
        // The source last settled on counts before the configured mode. Local gives a mute source
        // with the flag true, Nim one with the flag false; for other sources `mute` stays none and
        // the lookup runs without it.
        const std::optional<OvixDataSource> source = inputs_.reads->cachedSource().value_or(inputs_.reads->mode());
        if (source == OvixDataSource::Local || source == OvixDataSource::Nim)
            mute = FriendConversationMuteSource{port, source == OvixDataSource::Local};
    }
    const std::optional<ConversationSummary> found =
        co_await findFriendConversation(inputs_.screens.client, inputs_.screens.session, state_->accid(), mute);
    // The state may have got a conversation during the wait. That one is kept, and the late result
    // is thrown away.
    if (!self || !found || self->state_->conversation())
        co_return;
    self->state_->setConversation(found);
}

void FriendProfilePage::watchConsent(const QString &accid, const QString &shownName)
{
    const QPointer<FriendProfilePage> self(this);
    const QString peer = accid;
    FriendConsentWatch &watch = FriendConsentWatch::instance();
    // The first callback holds copies of the two strings and no page, so it can still notify after
    // the page is gone. The second needs a live, visible page and hands over to the state. The
    // last function reports whether the page is on screen at the moment it is asked.
    watch.track(
        inputs_.screens.client,
        [peer, shownName] { FriendConsentWatch::instance().notifyFriendAcceptedAway(peer, shownName); },
        [self] {
            if (self && self->isVisible())
                self->state_->consentAccepted();
        },
        [self] { return self && self->isVisible(); }, peer, inputs_.screens.session.token);
}

// Chooses first and confirms second, so nothing is changed until the second dialog has been
// accepted. Dismissing either one ends the chain.
QCoro::Task<void> FriendProfilePage::openMore()
{
    // Taken before the first wait. After `co_await` the members may be gone, so the code goes on
    // through `self` and no longer through `this`.
    QPointer<FriendProfilePage> self(this);
    const std::optional<QString> chosen = co_await chooseProfileMoreAction(this, inputs_.screens.theme);
    if (!self || !chosen)
        co_return;
    if (*chosen == kProfileActionBlock)
        co_await self->confirmBlock();
    else if (*chosen == kProfileActionDelete)
        co_await self->confirmDelete();
}

QCoro::Task<void> FriendProfilePage::confirmBlock()
{
    QPointer<FriendProfilePage> self(this);
    const std::optional<ActionConfirm> confirmed = co_await confirmActionWithOptionalClear(
        QStringLiteral("friendProfile-block-confirm"), QStringLiteral("列入黑名单"), this,
        QStringLiteral("列入黑名单后，将不再收到对方发来的消息与好友请求。"), QStringLiteral("列入黑名单"));
    if (!self || !confirmed)
        co_return;
    // The dialog answers two things at once: having a value means confirmed, and `clearHistory`
    // inside it carries the user's choice about the chat history on to the state.
    // `confirmDelete()` works the same way.
    co_await self->state_->block(confirmed->clearHistory);
}

QCoro::Task<void> FriendProfilePage::confirmDelete()
{
    QPointer<FriendProfilePage> self(this);
    const std::optional<ActionConfirm> confirmed = co_await confirmActionWithOptionalClear(
        QStringLiteral("friendProfile-delete-confirm"), QStringLiteral("删除"), this,
        QStringLiteral("删除后，对方会从好友列表里消失。"), QStringLiteral("删除好友"));
    if (!self || !confirmed)
        co_return;
    co_await self->state_->deleteFriend(confirmed->clearHistory);
}

QCoro::Task<void> FriendProfilePage::editRemark()
{
    // The row is disabled while the state is busy, but the check stands here as well, so the
    // method holds the rule whatever calls it.
    if (!state_->showsRelation() || state_->busy())
        co_return;
    QPointer<FriendProfilePage> self(this);
    // The dialog starts from the stored remark, or from empty text when there is none, and not
    // from `remarkText()`, which is the wording meant for display.
    const std::optional<QString> text =
        co_await askProfileRemark(this, inputs_.screens.theme, state_->remark().value_or(QString()));
    // This tests whether there is an answer, not whether it is empty: an emptied field comes back
    // as an empty string and is passed to `saveRemark()`.
    if (!self || !text)
        co_return;
    co_await self->state_->saveRemark(*text);
}

QCoro::Task<void> FriendProfilePage::editTags()
{
    if (!state_->showsRelation() || state_->busy())
        co_return;
    QPointer<FriendProfilePage> self(this);
    QList<qint64> current;
    for (const ContactTag &tag : state_->tags())
        current.append(tag.id);
    // The save function belongs to the pushed page and may be called when this profile is gone. It
    // therefore watches the state directly, and finishes without saving if the state no longer
    // exists.
    const QPointer<FriendProfileState> state(state_);
    ContactTagAssignSave save = [state](QList<qint64> ids) -> QCoro::Task<void> {
        if (!state)
            return []() -> QCoro::Task<void> { co_return; }();
        return state->replaceTags(std::move(ids));
    };
    auto *page = new ContactTagAssignPage(inputs_.screens, std::move(current), std::move(save));
    const QVariant closed = co_await pushFriendPage(inputs_.screens, this, page, QStringLiteral("contactTagAssign"));
    // The message depends on the value the tag page closes with. Closing without one gives an
    // invalid `QVariant`, which reads as false, so leaving the page that way stays silent.
    if (self && closed.toBool())
        self->snack(QStringLiteral("已更新分组标签"));
}

QCoro::Task<void> FriendProfilePage::recommend()
{
    if (state_->busy())
        co_return;
    // Filled from the state as it is now and then moved away, so a reload during the share does
    // not alter the card. The avatar is the state's own address, not the resolved URL that
    // `renderIdentity()` uses.
    ChatCard card;
    card.type = QStringLiteral("contact");
    card.accid = state_->accid();
    card.name = state_->shownName();
    card.avatar = state_->avatarUrl();
    const QPointer<FriendProfilePage> self(this);
    CardShareReport report = [self](const QString &text) {
        if (self)
            self->snack(text);
    };
    // The "群" choice picks among the user's teams unless the host picks its own way.
    CardSharePickTeam pickTeam = inputs_.pickTeam ? inputs_.pickTeam : pickTeamWith(inputs_.screens);
    co_await recommendShareCard(std::move(card), QPointer<QWidget>(this), inputs_.screens, std::move(report),
                                std::move(pickTeam));
}

QCoro::Task<void> FriendProfilePage::addFriend()
{
    if (!state_->canRequest())
        co_return;
    QPointer<FriendProfilePage> self(this);
    const std::optional<QString> message = co_await askProfileRequestMessage(this, inputs_.screens.theme);
    // An empty message is a valid answer and is sent; only a cancelled dialog gives none.
    if (!self || !message)
        co_return;
    co_await self->state_->sendFriendRequest(*message);
}

// Opens the conversation first and then shows it, through the caller's `openChat` if there is one,
// else by pushing a chat page over this one.
QCoro::Task<void> FriendProfilePage::sendMessage()
{
    if (state_->busy() || opening_ || !state_->showsSend())
        co_return;
    QPointer<FriendProfilePage> self(this);
    // Set before the first wait and drawn at once, so a second tap cannot start another open. It
    // is cleared in one place below, for success and failure alike, which is why the exception is
    // stored and not handled in the catch.
    opening_ = true;
    render();
    // The frame holds what the open needs: the page may go while it runs.
    const FriendProfileInputs inputs = inputs_;
    std::optional<ConversationSummary> opened;
    std::exception_ptr failure;
    try {
        opened = co_await openFriendConversation(inputs.screens.client, inputs.screens.session, state_->accid(),
                                                 inputs.nim, [self] { return bool(self); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->opening_ = false;
    self->render();
    if (failure) {
        self->snack(profileOpenFailure(failure));
        co_return;
    }
    // Called from the copy in this frame, so the function object stays alive even if the caller
    // closes this page from inside it.
    if (inputs.openChat) {
        inputs.openChat(*opened);
        co_return;
    }
    ChatOpening chat{*opened, std::nullopt, {}};
    const std::optional<QString> key = self->hiddenKey();
    // Unmuting the chat shows a hidden conversation again.
    chat.onSessionFlags = [key](const QString &, bool muted, bool) {
        // Looked up when the flags change and not captured, because the chat can stay open longer
        // than the controller does. Only the key is captured, so this works without the profile
        // page as well.
        HiddenConversationController *controller = activeHiddenConversationController();
        if (!muted && controller && key && controller->contains(*key))
            controller->unhideLocal(*key);
    };
    co_await openChatFrom(inputs.screens, self, std::move(chat));
}

QCoro::Task<void> FriendProfilePage::setHidden(bool hidden)
{
    HiddenConversationController *controller = hiddenController();
    const std::optional<QString> key = hiddenKey();
    // Without a controller or key there is nothing to hide. `hideBusy_` keeps a second flip from
    // starting while the first is still being committed.
    if (!controller || !key || state_->busy() || hideBusy_)
        co_return;
    QPointer<FriendProfilePage> self(this);
    hideBusy_ = true;
    render();
    // The mute step runs as a callback in the middle of the commit, perhaps after a wait, so it
    // holds the controller through a guarded pointer and the key by value.
    const QPointer<HiddenConversationController> held(controller);
    const QString hiddenKey = *key;
    const bool done = co_await commitHiddenLink(controller, hidden, hiddenKey, [held, hiddenKey](bool muted) {
        return applyHiddenMute(held, hiddenKey, muted);
    });
    if (!self)
        co_return;
    self->hideBusy_ = false;
    // Sets the switch to what the controller holds now, so after a failed commit it goes back to
    // its real position before the message explains why.
    self->render();
    if (!done)
        self->snack(hidden ? QStringLiteral("没有藏起来") : QStringLiteral("没有取消隐藏"));
}

QCoro::Task<void> FriendProfilePage::clearHistory()
{
    // A copy, since the state may replace its conversation while the dialog or the clear is
    // running.
    const std::optional<ConversationSummary> conversation = state_->conversation();
    if (!conversation || clearing_)
        co_return;
    QPointer<FriendProfilePage> self(this);
    // Locks only the clear row; the other rows stay usable during the clear.
    clearing_ = true;
    render();
    auto clearing = clearConversationHistory(
        this, *conversation, inputs_.screens.client, readPort(),
        [self](QString text) {
            if (self)
                self->snack(text);
        },
        inputs_.onCleared, inputs_.screens.session, clearServices());
    // An exception that got past this point would skip the reset of `clearing_` below and leave
    // the clear row disabled for as long as the page lives.
    try {
        co_await std::move(clearing);
    } catch (...) {
        // The clear reported its own outcome.
    }
    if (!self)
        co_return;
    self->clearing_ = false;
    self->render();
}

} // namespace orvane
