/*
 * Builds the page of received friend requests and redraws it from its state object. Every change
 * signal leads to a render, which shows either the loading or failure view or a list filled from
 * scratch. Taps on the answer buttons go to the state, whose next change signal redraws the rows,
 * so no widget is updated by hand. Taps on a request lead to the person opener of the screens,
 * when there is one.
 */
#include "friends/friends_page.h"

#include "contacts/friend_request_rules.h"
#include "contacts/person_name_book.h"
#include "friends/add_friend_page.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_request_parts.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// A status other than these two is shown as it came.
QString friendRequestStatusText(const QString &status)
{
    if (status == QStringLiteral("accepted"))
        return FriendRequestsState::kAccepted;
    if (status == QStringLiteral("rejected"))
        return FriendRequestsState::kRejected;
    return status;
}

// A missing message and one of blanks only both give the standard sentence.
QString friendRequestSubtitle(const FriendRequestItem &item)
{
    const QString message = item.message.value_or(QString()).trimmed();
    return message.isEmpty() ? QStringLiteral("请求添加你为好友") : message;
}

} // namespace

FriendsPage::FriendsPage(FriendScreens screens, FriendsPageLinks links, QWidget *parent)
    : OvixScaffold(screens.theme, parent), screens_(std::move(screens)), links_(std::move(links))
{
    setObjectName(QStringLiteral("friendsPage"));
    // The state is a child of the page and dies with it, which is why the callbacks below may hold
    // the page pointer. An empty mark-read link is passed on as it is, and the state then picks
    // the badge.
    state_ = new FriendRequestsState(screens_.client, screens_.session, links_.markRead, links_.clock, this);
    const OvixTheme &theme = screens_.theme;
    auto *bar = new FriendPageBar(theme, QStringLiteral("新的朋友"), QStringLiteral("friends-title"));
    auto *add = new FriendAddGlyphButton(theme.topBar.foreground, 40);
    add->setObjectName(QStringLiteral("friendsAdd"));
    add->setToolTip(QStringLiteral("添加好友"));
    add->setAccessibleName(QStringLiteral("添加好友"));
    connect(add, &QAbstractButton::clicked, this, [this] { openAddFriend(); });
    bar->setTrailing(add);
    setAppBar(bar);

    body_ = new FriendPageStack(theme);
    body_->list()->setObjectName(QStringLiteral("friends-list"));
    body_->list()->pullToRefresh(
        QStringLiteral("friendsPullRefresh"),
        [state = QPointer<FriendRequestsState>(state_)]() -> QCoro::Task<void> {
            if (state)
                co_await state->load();
        },
        theme.colours(), this);
    failed_ = new FriendFailedPane(theme, QColor::fromRgba(kFriendErrorColour), QStringLiteral("friends-error"),
                                   QStringLiteral("friends-retry"), [this] { state_->load(); });
    body_->addPane(failed_);
    setBody(body_);

    // Connected before the first load, because load announces its empty, loading state at once,
    // before it waits for the reply.
    connect(state_, &FriendRequestsState::changed, this, [this] { render(); });
    connect(state_, &FriendRequestsState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, screens_.theme); });
    // The state starts out as loading, so this first render already has a view to show before any
    // request is sent.
    render();
    state_->load();
}

FriendsPage::~FriendsPage() = default;

void FriendsPage::render()
{
    // When this returns true the loading or failure view is up, and the list is left alone.
    if (body_->showLoadingOrFailure(state_->loading(), state_->error(), failed_))
        return;
    body_->showList();
    body_->list()->refill([this](QVBoxLayout *column) { fillList(column); });
}

// Fills an empty column from the current state: either the empty notice alone, or the banner
// followed by the sections. It keeps no pointers to the widgets, since the next render builds them
// again.
void FriendsPage::fillList(QVBoxLayout *column)
{
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    if (state_->items().isEmpty()) {
        auto *block = new QWidget;
        auto *lines = new QVBoxLayout(block);
        lines->setContentsMargins(24, 96, 24, 0);
        lines->setSpacing(8);
        // The add button serves as a picture here. It takes neither mouse nor focus, so it can't
        // be pressed or reached by keyboard.
        auto *mark = new FriendAddGlyphButton(colours.textHint, 64);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setFocusPolicy(Qt::NoFocus);
        lines->addWidget(mark, 0, Qt::AlignHCenter);
        lines->addSpacing(8);
        QLabel *empty = friendLabel(theme, QStringLiteral("暂无新的朋友"), 16, colours.textSecondary,
                                    QStringLiteral("friends-empty"));
        empty->setAlignment(Qt::AlignCenter);
        lines->addWidget(empty);
        QLabel *hint = friendLabel(theme, QStringLiteral("收到的好友申请会显示在这里"), 13, colours.textHint);
        hint->setAlignment(Qt::AlignCenter);
        lines->addWidget(hint);
        column->addWidget(block);
        return;
    }
    if (const std::optional<FriendRequestItem> newest = state_->banner()) {
        const qint64 id = newest->id;
        // The callbacks keep their own copy of the request, because a load clears the list that it
        // came from.
        const FriendRequestItem item = *newest;
        // The banner can reject the request or open its sender. Accepting is done from the
        // request's own row or from the sender's page.
        column->addWidget(friendRequestBanner(
            theme, friendRequestChainName(item, PersonNameBook::instance()), state_->answering(id),
            state_->accepting(id), [this, id] { state_->answer(id, false); }, [this, item] { openRequest(item); }));
    }
    for (const FriendRequestTimeSection &section : state_->sections()) {
        column->addWidget(friendRequestGroupHeader(theme, friendRequestTimeGroupLabel(section.group)));
        for (const FriendRequestItem &item : section.items)
            column->addWidget(requestRow(item));
    }
}

// Builds one row: avatar, name over message, then either the answer buttons or the settled status.
// Object names carry the request id, so request 7 has its name label under "friendRequest-name-7".
QWidget *FriendsPage::requestRow(const FriendRequestItem &item)
{
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    const QString id = QString::number(item.id);
    const QString name = friendRequestChainName(item, PersonNameBook::instance());
    auto *row = new FriendTapRow(theme, QStringLiteral("friendRequest-") + id, 68);
    row->setAccessibleName(name);
    // The face lookup takes a person record, so a blank one is made that carries just the avatar
    // address. Without a client there is no address to show.
    FriendInfo face;
    face.avatarUrl = item.avatarUrl;
    const std::optional<QString> url = screens_.client ? friendFaceUrl(*screens_.client, face) : std::nullopt;
    QWidget *avatar = friendAvatar(theme, 40, name, url, screens_.faces);
    avatar->setObjectName(QStringLiteral("friendRequest-avatar-") + id);
    row->line()->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    QLabel *title = friendLabel(theme, name, 15, colours.textPrimary, QStringLiteral("friendRequest-name-") + id);
    // The ignored width keeps a long name from widening the row: the label takes the space left
    // beside the buttons.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    QLabel *subtitle = friendLabel(theme, friendRequestSubtitle(item), 13, colours.textSecondary,
                                   QStringLiteral("friendRequest-message-") + id);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(subtitle);
    texts->addStretch(1);
    row->line()->addLayout(texts, 1);
    // The buttons get the in-flight mark and its direction from the state, so a row rebuilt during
    // an answer still shows that answer as running.
    if (item.status == QStringLiteral("pending")) {
        const qint64 requestId = item.id;
        row->line()->addWidget(friendRequestAnswerButtons(
            theme, requestId, state_->answering(requestId), state_->accepting(requestId),
            [this, requestId] { state_->answer(requestId, false); }, [this, requestId] { state_->answer(requestId, true); }));
    } else {
        row->line()->addWidget(friendLabel(theme, friendRequestStatusText(item.status), 13, colours.textHint,
                                           QStringLiteral("friendRequest-status-") + id));
    }
    // A row gets its tap action only if the tap would lead somewhere. The same two conditions are
    // tested again when the request is opened.
    if (screens_.openPerson && isOvixPeerAccid(item.fromAccid))
        row->setAction([this, item] { openRequest(item); });
    return row;
}

void FriendsPage::openRequest(const FriendRequestItem &item)
{
    // Repeated here because the banner calls this without testing first, and so may any other
    // holder of the page.
    if (!screens_.openPerson || !isOvixPeerAccid(item.fromAccid))
        return;
    FriendOpening opening;
    // Trimmed to match the check above, which accepts an id with blanks around it.
    opening.person.accid = item.fromAccid.trimmed();
    opening.person.nickname = item.nickname;
    opening.person.avatarUrl = item.avatarUrl;
    opening.person.remark = item.remark;
    // A settled request is a friendship already; until then the sender's page offers a card.
    opening.initiallyFriend = item.status == QStringLiteral("accepted");
    // The exact opposite of the flag above: a pending or rejected request opens with the card, an
    // accepted one without it.
    opening.shareCard = !opening.initiallyFriend;
    opening.accountEmail = item.email;
    screens_.openPerson(opening);
}

void FriendsPage::openAddFriend()
{
    // The result of the add-friend page is not awaited, so coming back from it does not reload the
    // requests.
    pushFriendPage(screens_, this, new AddFriendPage(screens_), QStringLiteral("addFriend"));
}

} // namespace orvane
