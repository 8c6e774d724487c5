/*
 * Builds the members page and runs the dialogs that stand between a tap and a request. The data
 * lives in a TeamMembersState; its changed signal leads to render, which hands the rows to the
 * list, picks the loading, error or list pane and brings the batch bar up to date. Taps and menu
 * choices come back by account id and are looked up in the state again, since a reload may have
 * replaced the members. Dialogs are awaited, so the page may be gone when an answer arrives; a
 * QPointer taken beforehand tells.
 */
#include "teams/members/team_members_page.h"

#include "friends/friend_page_kit.h"
#include "teams/members/member_nick_dialog.h"
#include "teams/members/team_members_list.h"
#include "teams/members/team_members_state.h"
#include "teams/profile/team_profile_dialogs.h"
#include "ui/kit/batch_bar.h"
#include "ui/kit/ovix_button.h"

#include <QStackedLayout>

namespace orvane {
namespace {

constexpr QRgb kBatchRed = 0xFFFA5151;

OvixButton *batchButton(const OvixTheme &theme, const QString &text, const QString &key,
                        std::optional<QColor> colour = std::nullopt)
{
    OvixButtonLook look{OvixButtonVariant::text, OvixButtonSize::small};
    look.foreground = colour;
    auto *button = new OvixButton(theme, text, look);
    button->setKey(key);
    button->setAccessibleName(text);
    return button;
}

} // namespace

// The order counts: render uses the panes that buildBody makes, and the signals are connected
// before load starts so that its first change is seen. The base class reads the theme before
// inputs is moved from, as bases are initialised before members.
TeamMembersPage::TeamMembersPage(TeamMembersInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("teamMembersPage"));
    state_ = new TeamMembersState(inputs_, this);
    bar_ = new FriendPageBar(inputs_.screens.theme, state_->title(), QStringLiteral("teamMembers-title"));
    toggle_ = friendTextButton(inputs_.screens.theme, QStringLiteral("管理"), QStringLiteral("teamMembersManage"));
    toggle_->setAction([this] {
        if (state_->batch())
            state_->cancelBatch();
        else
            state_->enterBatch();
    });
    bar_->setTrailing(toggle_);
    setAppBar(bar_);
    buildBody();
    connect(state_, &TeamMembersState::changed, this, [this] { render(); });
    connect(state_, &TeamMembersState::toast, this, [this](const QString &text) { snack(text); });
    render();
    state_->load();
}

TeamMembersPage::~TeamMembersPage() = default;

void TeamMembersPage::buildBody()
{
    const OvixTheme &theme = inputs_.screens.theme;
    auto *body = new QWidget;
    stack_ = new QStackedLayout(body);
    loading_ = friendLoadingView(theme);
    loading_->setObjectName(QStringLiteral("teamMembers-loading"));
    stack_->addWidget(loading_);
    failed_ = new FriendFailedPane(theme, theme.colours().textSecondary, QStringLiteral("teamMembers-error"),
                                   QStringLiteral("teamMembers-retry"), [this] { state_->load(); });
    stack_->addWidget(failed_);
    list_ = new TeamMembersList(theme, inputs_.screens.faces);
    list_->setOnTap([this](const QString &accid) { tapMember(accid); });
    list_->setOnMenu([this](const QString &accid) { openMenu(accid); });
    stack_->addWidget(list_);
    setBody(body);
}

// Runs on each change of the state and may be repeated freely. Loading wins over an error, and an
// error over the list. The rows are set whichever pane shows, so the list is current when it comes
// to the front.
void TeamMembersPage::render()
{
    bar_->setTitle(state_->title());
    const bool offers = state_->offersBatch();
    toggle_->setVisible(offers);
    if (offers) {
        const QString text = state_->batch() ? QStringLiteral("取消") : QStringLiteral("管理");
        // The button is refitted and handed to the bar again only when its text changes, not on
        // each selection tap.
        if (toggle_->text() != text) {
            toggle_->setText(text);
            toggle_->setAccessibleName(text);
            toggle_->adjustSize();
            bar_->setTrailing(toggle_);
        }
    }
    list_->membersModel()->setRows(state_->rows());
    if (state_->loading()) {
        stack_->setCurrentWidget(loading_);
    } else if (state_->error()) {
        failed_->setText(*state_->error());
        stack_->setCurrentWidget(failed_);
    } else {
        stack_->setCurrentWidget(list_);
    }
    renderBatchBar();
}

void TeamMembersPage::renderBatchBar()
{
    const bool shows = state_->batch() && state_->viewer().staff();
    const QString shape = !shows ? QString() : state_->viewer().owner() ? QStringLiteral("owner") : QStringLiteral("staff");
    // The shape is empty, "owner" or "staff", and a bar is built only when it changes; otherwise
    // the buttons stay and just their texts and actions are renewed. A viewer who loses the owner
    // role during batch mode thus gets a new bar without the mute buttons. The button pointers are
    // cleared first because they belong to the bar being replaced.
    if (shape != batchShape_) {
        batchShape_ = shape;
        batchMute_ = batchUnmute_ = batchRemove_ = nullptr;
        OvixBatchBar *made = nullptr;
        if (shows) {
            const OvixTheme &theme = inputs_.screens.theme;
            QList<QWidget *> actions;
            if (state_->viewer().owner()) {
                batchMute_ = batchButton(theme, QStringLiteral("禁言"), QStringLiteral("teamMembersBatchMute"));
                batchUnmute_ = batchButton(theme, QStringLiteral("解除禁言"), QStringLiteral("teamMembersBatchUnmute"));
                actions << batchMute_ << batchUnmute_;
            }
            batchRemove_ = batchButton(theme, QString(), QStringLiteral("teamMembersBatchRemove"),
                                       QColor::fromRgba(kBatchRed));
            actions << batchRemove_;
            made = new OvixBatchBar(theme, QStringLiteral("teamMembersBatchCount"), QString(), actions);
            made->setObjectName(QStringLiteral("teamMembersBatchBar"));
        }
        batchBar_ = made;
        setBottomNavigationBar(made);
    }
    if (!batchBar_)
        return;
    // With 3 members selected and a limit of 10 this reads "已选 3/10", and the remove button
    // "移出群聊(3)".
    const qsizetype count = state_->selected().size();
    batchBar_->setCountText(QStringLiteral("已选 %1/%2").arg(count).arg(kTeamBatchLimit));
    const QString removeText = QStringLiteral("移出群聊(%1)").arg(count);
    batchRemove_->setText(removeText);
    batchRemove_->setAccessibleName(removeText);
    batchRemove_->adjustSize();
    // Without a selection the buttons have nothing to run, which disables them.
    const bool any = count > 0;
    batchRemove_->setAction(any ? std::function<void()>([this] { batchRemove(); }) : std::function<void()>());
    // Set just for an owner's bar; both mute buttons are made together, so testing one covers the
    // other.
    if (batchMute_) {
        batchMute_->setAction(any ? std::function<void()>([this] { batchMute(true); }) : std::function<void()>());
        batchUnmute_->setAction(any ? std::function<void()>([this] { batchMute(false); }) : std::function<void()>());
    }
    batchBar_->updateGeometry();
}

void TeamMembersPage::snack(const QString &text)
{
    if (!text.isEmpty())
        showFriendSnack(this, text, inputs_.screens.theme);
}

void TeamMembersPage::tapMember(const QString &accid)
{
    if (state_->batch()) {
        state_->toggleBatch(accid);
        return;
    }
    openMember(accid);
}

// Does nothing for an account no longer listed, when the team has member cards turned off, or
// without an opener. The nickname passed on is the label shown in the list.
void TeamMembersPage::openMember(const QString &accid)
{
    const TeamMemberInfo *member = state_->member(accid);
    if (!member || !state_->cardsEnabled() || !inputs_.screens.openPerson)
        return;
    FriendInfo person;
    person.accid = member->accid;
    person.nickname = state_->label(*member);
    person.avatarUrl = member->avatarUrl;
    person.starred = false;
    inputs_.screens.openPerson(FriendOpening(person));
}

// accid is taken by value because the coroutine still needs it after the caller's string may be
// gone. The member pointer is used only up to the await: a reload while the menu is open replaces
// the list it points into, so memberAction looks the account up afresh.
QCoro::Task<void> TeamMembersPage::openMenu(QString accid)
{
    const TeamMemberInfo *member = state_->member(accid);
    if (!member || state_->batch())
        co_return;
    const QList<TeamMemberMenuEntry> entries = state_->menu(*member);
    if (entries.isEmpty())
        co_return;
    QList<FriendChoice> rows;
    for (const TeamMemberMenuEntry &entry : entries) {
        FriendChoice choice;
        choice.label = entry.text;
        choice.value = entry.value;
        choice.key = QStringLiteral("teamAllMenuItem-") + entry.value;
        if (entry.value == QLatin1String("remove"))
            choice.colour = QColor::fromRgba(kBatchRed);
        rows.append(choice);
    }
    QPointer<TeamMembersPage> self(this);
    const std::optional<QString> value =
        co_await friendChoose(this, inputs_.screens.theme, state_->label(*member), std::move(rows));
    if (!self || !value)
        co_return;
    co_await self->memberAction(accid, *value);
}

// True means the user agreed and the page is still there and visible. Callers rely on this: after
// a true answer they use their own guard without testing it, and after a false one they leave the
// page alone.
QCoro::Task<bool> TeamMembersPage::confirm(QString text, QString key)
{
    QPointer<TeamMembersPage> self(this);
    const bool yes = co_await confirmTeamAction(this, inputs_.screens.theme, std::move(text), std::move(key));
    // Dismissed, or answered after the page went: no.
    co_return yes && self && self->isVisible();
}

QCoro::Task<void> TeamMembersPage::memberAction(QString accid, QString value)
{
    const TeamMemberInfo *found = state_->member(accid);
    if (!found)
        co_return;
    // Copied, and the label made, before a dialog opens, since a reload during the wait would
    // leave found dangling.
    const TeamMemberInfo member = *found;
    const QString label = state_->label(member);
    QPointer<TeamMembersPage> self(this);
    if (value == QLatin1String("profile")) {
        openMember(accid);
    } else if (value == QLatin1String("remove")) {
        if (co_await confirm(QStringLiteral("将 ") + label + QStringLiteral(" 移出群聊？"),
                             QStringLiteral("teamMembersRemoveConfirm")))
            co_await self->state_->remove(accid);
    } else if (value == QLatin1String("manager-on") || value == QLatin1String("manager-off")) {
        const bool on = value == QLatin1String("manager-on");
        const QString text = on ? QStringLiteral("将 ") + label + QStringLiteral(" 设为管理员？")
                                : QStringLiteral("取消 ") + label + QStringLiteral(" 的管理员？");
        if (co_await confirm(text, QStringLiteral("teamMembersManagerConfirm")))
            co_await self->state_->setManager(accid, on);
    } else if (value == QLatin1String("mute") || value == QLatin1String("unmute")) {
        // Muting can be undone from the same menu, and goes out without a question.
        co_await state_->setMuted(accid, value == QLatin1String("mute"));
    } else if (value == QLatin1String("nick")) {
        const std::optional<QString> text = co_await showMemberNickDialog(
            this, inputs_.screens.theme, member.teamNick.value_or(QString()), inputs_.sensitive);
        // An empty text is still an answer and goes on to saveNick; a missing value means there is
        // nothing to save.
        if (self && text)
            co_await self->state_->saveNick(accid, *text);
    } else if (value == QLatin1String("transfer")) {
        if (co_await confirm(QStringLiteral("将群主转让给 ") + label + QStringLiteral("？转让后你将成为普通成员。"),
                             QStringLiteral("teamMembersTransferConfirm")))
            co_await self->state_->transferTo(accid);
    }
}

// The targets are fixed before the question is asked, so the number the user agrees to is the
// number of members the state is given, even if a reload changes the selection while the dialog is
// open.
QCoro::Task<void> TeamMembersPage::batchRemove()
{
    const QList<TeamMemberInfo> targets = state_->batchRemoveTargets();
    if (targets.isEmpty())
        co_return;
    QPointer<TeamMembersPage> self(this);
    if (!co_await confirm(QStringLiteral("将 %1 人移出群聊？").arg(targets.size()),
                          QStringLiteral("teamMembersBatchRemoveConfirm")))
        co_return;
    co_await self->state_->applyBatchRemove(targets);
}

// Like batchRemove, this holds its own copy of the ids across the dialog. An empty list, which a
// viewer other than the owner gets, ends it before a question is shown.
QCoro::Task<void> TeamMembersPage::batchMute(bool mute)
{
    const QStringList ids = state_->batchMuteTargets();
    if (ids.isEmpty())
        co_return;
    QPointer<TeamMembersPage> self(this);
    const QString text = mute ? QStringLiteral("禁言选中的 %1 名成员？").arg(ids.size())
                              : QStringLiteral("解除选中的 %1 名成员的禁言？").arg(ids.size());
    if (!co_await confirm(text, QStringLiteral("teamMembersBatchMuteConfirm")))
        co_return;
    co_await self->state_->applyBatchMute(ids, mute);
}

} // namespace orvane
