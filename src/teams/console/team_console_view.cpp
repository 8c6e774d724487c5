/*
 * Builds the console once with the rows of all roles and leaves it to render() to fill in the
 * texts and show what the current plan allows. The constructor does not render, so render() has to
 * follow it and run again after each change. A tap asks its question in a dialog and passes the
 * answer to TeamConsoleState, or opens a page through a host seam and may reload afterwards. The
 * view can be destroyed during such a wait, so the code behind it goes through a QPointer. The
 * state is held by reference and must outlive the view.
 */
#include "teams/console/team_console_view.h"

#include "core/api/core_client.h"
#include "core/records/speak_span.h"
#include "core/records/team_directory_faces.h"
#include "core/records/team_lock.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "media/pictures/avatar_tiers.h"
#include "teams/console/team_console_dialogs.h"
#include "teams/console/team_console_state.h"
#include "teams/profile/team_profile_dialogs.h"
#include "teams/profile/team_profile_state.h"
#include "ui/kit/avatar.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Alpha comes first (FF, opaque), then red FA, green 51 and blue 51; QColor::fromRgba takes the
// alpha along.
constexpr QRgb kConsoleRed = 0xFFFA5151;


// A row: its title, a subtitle under it when asked for, and a chevron at the end.
FriendTapRow *consoleRow(const OvixTheme &theme, const QString &key, const QString &title, const QColor &colour,
                         QLabel **subtitle = nullptr, const QString &subtitleKey = {}, QWidget **chevron = nullptr)
{
    // A non-null subtitle pointer both asks for the second line and receives its label; the row is
    // then 60 high, otherwise 52.
    auto *row = new FriendTapRow(theme, key, subtitle ? 60 : 52);
    row->setAccessibleName(title);
    row->line()->setContentsMargins(16, 6, 12, 6);
    row->line()->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *titleLabel = friendLabel(theme, title, 15, colour);
    // buildMembers looks up the title of the all-members row by this name, so the suffix must stay
    // the same in both places.
    titleLabel->setObjectName(key + QStringLiteral("-title"));
    texts->addWidget(titleLabel);
    if (subtitle) {
        *subtitle = friendLabel(theme, QString(), 13, theme.colours().textSecondary, subtitleKey);
        texts->addWidget(*subtitle);
    }
    row->line()->addLayout(texts, 1);
    // Rows in the primary text colour get a mark in the hint colour, others one in their own: the
    // red rows have a red chevron.
    QWidget *mark = friendChevron(colour == theme.colours().textPrimary ? theme.colours().textHint : colour);
    row->line()->addWidget(mark);
    if (chevron)
        *chevron = mark;
    return row;
}

QWidget *consoleDivider(const OvixTheme &theme)
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain child widget does not fill its background by default; without this the divider
    // colour would not show.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, theme.colours().divider);
    line->setPalette(colours);
    return line;
}

} // namespace

TeamConsoleView::TeamConsoleView(const OvixTheme &theme, TeamConsoleState &state, TeamConsoleViewHooks hooks,
                                 QWidget *parent)
    : QWidget(parent), theme_(theme), state_(state), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("teamConsole"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    column->addWidget(buildOverview());
    column->addWidget(buildMembers());
    column->addWidget(buildPermissions());
    column->addWidget(buildSwitches());
    column->addWidget(buildDanger());
    column->addWidget(buildLeave());
    column->addSpacing(16);
    column->addStretch(1);
    // renderAvatar() returns early while names and addresses are unchanged, and newly arrived
    // pixels change neither. Emptying avatarShown_ makes it build the avatar again with the
    // pictures now at hand.
    if (FriendFaces *faces = state_.page().inputs().screens.faces)
        connect(faces, &FriendFaces::arrived, this, [this] {
            avatarShown_.clear();
            renderAvatar();
        });
}

QWidget *TeamConsoleView::buildOverview()
{
    const SkinPalette &colours = theme_.colours();
    auto *group = new FriendBlock(theme_, QStringLiteral("teamConsoleOverview"));
    overview_ = group;
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(16, 14, 16, 10);
    inner->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    // Stays empty here: renderAvatar() puts the avatar in and replaces it when its content
    // changes.
    avatarSlot_ = new QVBoxLayout;
    avatarSlot_->setContentsMargins(0, 0, 0, 0);
    header->addLayout(avatarSlot_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = friendLabel(theme_, QString(), 16, colours.textPrimary, QStringLiteral("teamSectionInfo"));
    // Lets the label get narrower than its text; a QLabel without word wrap would otherwise ask
    // for the full width of the name.
    name_->setMinimumWidth(40);
    count_ = friendLabel(theme_, QString(), 13, colours.textSecondary, QStringLiteral("teamMemberCount"));
    texts->addWidget(name_);
    texts->addWidget(count_);
    header->addLayout(texts, 1);
    inner->addLayout(header);
    quota_ = friendLabel(theme_, QString(), 13, colours.accentText, QStringLiteral("teamQuotaStatus"));
    quota_->setWordWrap(true);
    inner->addWidget(quota_);
    overflow_ = friendLabel(theme_, QString(), 13, QColor(0xFF, 0x98, 0x00), QStringLiteral("teamQuotaOverflow"));
    overflow_->setWordWrap(true);
    inner->addWidget(overflow_);
    lock_ = friendLabel(theme_, QString(), 13, QColor::fromRgba(kConsoleRed), QStringLiteral("teamLockNotice"));
    lock_->setWordWrap(true);
    inner->addWidget(lock_);
    staffButtons_ = new QWidget;
    auto *buttons = new QHBoxLayout(staffButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    buttons->addStretch(1);
    OvixButton *edit = friendTextButton(theme_, QStringLiteral("公开信息"), QStringLiteral("teamEdit"));
    edit->setAction([this] {
        // The hook may be unset, and calling an empty std::function throws.
        if (hooks_.editProfile)
            hooks_.editProfile();
    });
    buttons->addWidget(edit);
    iconButton_ = friendTextButton(theme_, QStringLiteral("换群头像"), QStringLiteral("teamChangeIcon"));
    // The returned task is not awaited: a QCoro task starts at the call and goes on alone. The
    // other row actions that start a task work the same way.
    iconButton_->setAction([this] { state_.changeIcon(); });
    buttons->addWidget(iconButton_);
    inner->addWidget(staffButtons_);
    group->column()->addLayout(inner);
    return group;
}

QWidget *TeamConsoleView::buildMembers()
{
    const SkinPalette &colours = theme_.colours();
    auto *group = new FriendBlock(theme_, QStringLiteral("teamConsoleMembers"));
    QLabel *heading = friendLabel(theme_, QStringLiteral("成员管理"), 13, colours.textSecondary,
                                  QStringLiteral("teamSectionMembers"));
    heading->setContentsMargins(16, 12, 16, 4);
    group->column()->addWidget(heading);
    // The title is empty at first because it contains the member count; render() writes it through
    // allMembersText_.
    allMembers_ = consoleRow(theme_, QStringLiteral("teamAllMembers"), QString(), colours.textPrimary);
    // Works because consoleRow has already put the label into the row's layout, which makes it a
    // child of the row. With a changed key the lookup gives null, and render() dereferences the
    // result.
    allMembersText_ = allMembers_->findChild<QLabel *>(QStringLiteral("teamAllMembers-title"));
    allMembers_->setAction([this] { openMembers(); });
    group->column()->addWidget(allMembers_);
    joinRequests_ = consoleRow(theme_, QStringLiteral("teamJoinRequests"), QStringLiteral("入群申请"), colours.textPrimary);
    joinRequests_->setAction([this] { openJoinRequests(); });
    group->column()->addWidget(joinRequests_);
    quotaApply_ = consoleRow(theme_, QStringLiteral("teamQuotaApply"), QStringLiteral("付费升级"), colours.textPrimary,
                             &quotaLimit_, QStringLiteral("teamQuotaApply-value"));
    quotaApply_->setAction([this] { applyQuota(); });
    group->column()->addWidget(quotaApply_);
    admins_ = consoleRow(theme_, QStringLiteral("teamAdminEntry"), QStringLiteral("设置管理员"), colours.textPrimary,
                         &adminsValue_, QStringLiteral("teamAdminEntry-value"));
    admins_->setAction([this] { openAdminPicker(); });
    group->column()->addWidget(admins_);
    return group;
}

QWidget *TeamConsoleView::buildPermissions()
{
    const SkinPalette &colours = theme_.colours();
    auto *group = new FriendBlock(theme_, QStringLiteral("teamConsolePerms"));
    muteAll_ = consoleRow(theme_, QStringLiteral("teamMuteAll"), QStringLiteral("全员禁言"), colours.textPrimary, &muteValue_,
                          QStringLiteral("teamMuteAllValue"));
    muteAll_->setAction([this] { pickMuteMode(); });
    group->column()->addWidget(muteAll_);
    QLabel *sendHint = nullptr;
    ownerSend_ = consoleRow(theme_, QStringLiteral("teamOwnerSend"), QStringLiteral("代成员发消息"), colours.textPrimary,
                            &sendHint, QStringLiteral("teamOwnerSend-value"));
    sendHint->setText(QStringLiteral("以群成员身份发送文字或图片"));
    ownerSend_->setAction([this] { openOwnerSend(); });
    group->column()->addWidget(ownerSend_);
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("teamSectionPerms"));
    auto *sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    // No action is set here: the row shows for every role, and render() gives it one only when the
    // plan makes it tappable.
    speak_ = consoleRow(theme_, QStringLiteral("teamSpeakWindow"), QStringLiteral("发言时段"), colours.textPrimary,
                        &speakValue_, QStringLiteral("teamSpeakWindowValue"), &speakChevron_);
    sectionColumn->addWidget(speak_);
    group->column()->addWidget(section);
    return group;
}

QWidget *TeamConsoleView::buildSwitches()
{
    const SkinPalette &colours = theme_.colours();
    auto *group = new FriendBlock(theme_, QStringLiteral("teamConsoleSwitches"));
    switches_ = group;
    // switchRows_ grows in the order of kTeamSwitches, and render() matches the two by index. A
    // row skipped or moved here would show another switch's value.
    for (const TeamSwitch which : kTeamSwitches) {
        const TeamSwitchTexts texts = teamSwitchTexts(which);
        // A divider goes before each row but the first: three switches, two lines.
        if (!switchRows_.isEmpty())
            group->column()->addWidget(consoleDivider(theme_));
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 4, 12, 10);
        column->setSpacing(0);
        auto *toggle = new DskSwitch(texts.title, colours);
        toggle->setObjectName(texts.key);
        toggle->setAccessibleName(texts.title);
        // The loop variable is captured by value, as it is gone by the time the user toggles.
        // setSwitch() tests the role itself, and its result is not used here.
        toggle->setOnChange([this, which](bool on) { state_.setSwitch(which, on); });
        auto *line = new QHBoxLayout;
        line->setContentsMargins(16, 0, 0, 0);
        line->addWidget(toggle);
        column->addLayout(line);
        QLabel *subtitle = friendLabel(theme_, texts.subtitle, 12, colours.textSecondary, texts.key + QStringLiteral("-hint"));
        subtitle->setWordWrap(true);
        // Under the switch's title.
        auto *under = new QWidget;
        auto *underLine = new QHBoxLayout(under);
        underLine->setContentsMargins(16, 0, 64, 0);
        underLine->addWidget(subtitle);
        column->addWidget(under);
        group->column()->addWidget(holder);
        switchRows_.append(toggle);
    }
    return group;
}

QWidget *TeamConsoleView::buildDanger()
{
    const QColor red = QColor::fromRgba(kConsoleRed);
    auto *group = new FriendBlock(theme_, QStringLiteral("teamConsoleDanger"));
    danger_ = group;
    clear_ = consoleRow(theme_, QStringLiteral("teamClearMessages"), QStringLiteral("清空群聊记录（所有人）"), red);
    clear_->setAction([this] { confirmClearMessages(); });
    group->column()->addWidget(clear_);
    // Kept in a member because it belongs only between two visible rows; render() hides it when
    // one of them is missing.
    dangerDivider_ = consoleDivider(theme_);
    group->column()->addWidget(dangerDivider_);
    wipe_ = consoleRow(theme_, QStringLiteral("teamMemoryWipe"), QStringLiteral("销毁群记忆"), red);
    wipe_->setAction([this] { confirmWipeMemory(); });
    group->column()->addWidget(wipe_);
    return group;
}

QWidget *TeamConsoleView::buildLeave()
{
    const QColor red = QColor::fromRgba(kConsoleRed);
    leaveGroup_ = new FriendBlock(theme_, QStringLiteral("teamConsoleLeave"));
    auto *line = new QHBoxLayout;
    line->setContentsMargins(16, 6, 16, 6);
    // This stretch and the one at the end keep the buttons centred, whether one or both are
    // visible.
    line->addStretch(1);
    resign_ = friendTextButton(theme_, QStringLiteral("卸任管理"), QStringLiteral("teamResignManager"), red);
    resign_->setAction([this] { resignManager(); });
    line->addWidget(resign_);
    leave_ = friendTextButton(theme_, QStringLiteral("退出群聊"), QStringLiteral("teamLeave"), red);
    leave_->setAction([this] {
        if (hooks_.leave)
            hooks_.leave();
    });
    line->addWidget(leave_);
    line->addStretch(1);
    static_cast<FriendBlock *>(leaveGroup_)->column()->addLayout(line);
    return leaveGroup_;
}

void TeamConsoleView::renderAvatar()
{
    const TeamProfileState &page = state_.page();
    const TeamProfile *team = page.teamOrNull();
    if (!team)
        return;
    const CoreClient *client = page.inputs().screens.client.get();
    const AddressResolver absolute = [client](const QString &path) { return client ? client->absoluteUrl(path) : path; };
    const QString name = team->name.trimmed();
    // Nine members at most go into the avatar: of 12 the first 9 are passed, of 4 all 4. A blank
    // team name is replaced by "群".
    QList<TeamAvatarFace> faces =
        teamAvatarFaces(absolute, name.isEmpty() ? QStringLiteral("群") : name, team->members.mid(0, 9));
    std::optional<QString> picture;
    if (const std::optional<QString> hd = avatarUrlFor(team->avatarUrl, AvatarSize::Hd))
        picture = absolute(*hd);
    // Collects what the avatar would show into one string to compare: the picture's address, then
    // a line per face with its text and address split by a tab. Picture p and one face A with
    // address x give p, newline, A, tab, x.
    QString shown = picture.value_or(QString());
    for (const TeamAvatarFace &face : std::as_const(faces))
        shown += QLatin1Char('\n') + face.text + QLatin1Char('\t') + face.imageUrl.value_or(QString());
    // Repeated renders with the same content keep the widget and the pictures already set on it.
    if (shown == avatarShown_)
        return;
    avatarShown_ = shown;
    // A deleted widget leaves its parent and layout by itself, so the slot is free for the new
    // one. On the first build there is nothing to delete, and deleting null has no effect.
    delete avatar_;
    avatar_ = new OvixTeamAvatar(theme_, 40, faces, picture);
    avatar_->setObjectName(QStringLiteral("teamProfileAvatar"));
    avatar_->setAccessibleName(QStringLiteral("群头像"));
    avatarSlot_->addWidget(avatar_);
    FriendFaces *pictures = page.inputs().screens.faces;
    if (!pictures)
        return;
    // A picture not at hand yet is skipped; the arrived signal leads back here, and the rebuilt
    // avatar can take it.
    if (picture)
        if (const std::optional<QPixmap> got = pictures->picture(*picture))
            avatar_->setPicture(*got);
    for (int i = 0; i < avatar_->faces().size(); ++i)
        if (const std::optional<QString> url = avatar_->faces()[i].imageUrl)
            if (const std::optional<QPixmap> got = pictures->picture(*url))
                avatar_->setFacePicture(i, *got);
}

void TeamConsoleView::render()
{
    const TeamProfileState &page = state_.page();
    const TeamProfile *team = page.teamOrNull();
    if (!team)
        return;
    const TeamConsolePlan plan = state_.plan();
    const SkinPalette &colours = theme_.colours();

    renderAvatar();
    const QString name = team->name.trimmed();
    // The name gets the view's width less 120, but at least 80: a width of 360 leaves 240, a width
    // of 150 leaves 80 and not 30. The width is the one at this call, and the full name stays in
    // the tooltip.
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideRight, qMax(80, width() - 120)));
    name_->setToolTip(name);
    name_->setAccessibleName(QStringLiteral("群名 ") + name);
    const QString count = teamConsoleCountText(*team, plan.staffHeader);
    count_->setText(count);
    count_->setAccessibleName(QStringLiteral("成员数 ") + count);
    // For roles without the right the text is emptied as well as hidden; the overflow hint below
    // works alike.
    const QString quota = plan.staffHeader ? state_.quotaStatus() : QString();
    quota_->setText(quota);
    quota_->setVisible(!quota.isEmpty());
    const QString overflow = plan.overflowHint ? team->quotaOverflowHint.trimmed() : QString();
    overflow_->setText(overflow);
    overflow_->setVisible(!overflow.isEmpty());
    // Not tied to the plan: a lock notice shows for every role.
    const std::optional<QString> lock = teamLockNoticeText(team->teamLock(), team->frozenUntil);
    lock_->setText(lock.value_or(QString()));
    lock_->setVisible(lock.has_value());
    staffButtons_->setVisible(plan.staffHeader);
    const bool uploading = state_.iconUploading();
    iconButton_->setText(uploading ? QStringLiteral("上传中…") : QStringLiteral("换群头像"));
    iconButton_->setEnabled(!uploading);

    allMembersText_->setText(QStringLiteral("全部成员（%1人）").arg(team->members.size()));
    // consoleRow set this name from the empty title, so it has to follow the text here.
    allMembers_->setAccessibleName(allMembersText_->text());
    joinRequests_->setVisible(plan.joinRequests);
    quotaApply_->setVisible(plan.quotaApply);
    quotaLimit_->setText(QStringLiteral("上限 %1 人").arg(team->memberLimit));
    admins_->setVisible(plan.adminEntry);
    adminsValue_->setText(teamManagersText(*team));

    muteAll_->setVisible(plan.muteAll);
    muteValue_->setText(teamMuteModeLabel(team->chatBannedMode));
    ownerSend_->setVisible(plan.ownerSend);
    speakValue_->setText(speakWindowsSummary(team->effectiveSpeakWindows()));
    speakChevron_->setVisible(plan.speakTappable);
    // Set on each pass, so a role change turns the tap on or off. Without the right the row stays
    // visible, but loses its chevron and gets an empty action.
    speak_->setAction(plan.speakTappable ? std::function<void()>([this] { openSpeakWindows(); })
                                         : std::function<void()>());

    switches_->setVisible(plan.switches);
    // The value comes from the team and not from the tap, so a change that did not hold is undone
    // by the next pass.
    for (int i = 0; i < switchRows_.size(); ++i)
        switchRows_[i]->setValue(teamSwitchOn(kTeamSwitches[i], *team));

    // The block goes when neither row shows, or an empty frame would remain. The leave block below
    // follows the same rule.
    danger_->setVisible(plan.clearMessages || plan.memoryWipe);
    clear_->setVisible(plan.clearMessages);
    clear_->setEnabled(!state_.clearing());
    dangerDivider_->setVisible(plan.clearMessages && plan.memoryWipe);
    wipe_->setVisible(plan.memoryWipe);
    wipe_->setEnabled(!state_.wiping());

    leaveGroup_->setVisible(plan.resign || plan.leave);
    resign_->setVisible(plan.resign);
    leave_->setVisible(plan.leave);
    Q_UNUSED(colours);
}

QCoro::Task<void> TeamConsoleView::pickMuteMode()
{
    // Tested before asking, so that no picker opens in vain; applyMuteMode() tests the role again
    // once the answer is in.
    if (!state_.plan().muteAll || !state_.page().team())
        co_return;
    QPointer<TeamConsoleView> self(this);
    const std::optional<int> mode = co_await pickTeamMuteMode(this, theme_, state_.muteMode());
    if (!self || !mode)
        co_return;
    co_await self->state_.applyMuteMode(*mode);
}

QCoro::Task<void> TeamConsoleView::confirmClearMessages()
{
    if (!state_.plan().clearMessages || state_.clearing())
        co_return;
    QPointer<TeamConsoleView> self(this);
    // Asks twice, first with second false, then with true; a no to either ends it. self is tested
    // after each answer, because the next round uses the view again for its dialog.
    for (const bool second : {false, true}) {
        const bool yes = co_await confirmTeamClearMessages(self, theme_, second);
        if (!self || !yes)
            co_return;
    }
    co_await self->state_.clearMessages();
}

QCoro::Task<void> TeamConsoleView::confirmWipeMemory()
{
    if (!state_.plan().memoryWipe || state_.wiping())
        co_return;
    QPointer<TeamConsoleView> self(this);
    std::optional<QString> password = co_await askTeamWipePassword(this, theme_);
    if (!self || !password)
        co_return;
    // The password is moved on into the request and not copied.
    co_await self->state_.wipeMemory(std::move(*password));
}

QCoro::Task<void> TeamConsoleView::resignManager()
{
    if (!state_.plan().resign)
        co_return;
    QPointer<TeamConsoleView> self(this);
    const bool yes = co_await confirmTeamAction(this, theme_, QStringLiteral("卸任后将变回普通成员，并离开群管理控制台。"),
                                                QStringLiteral("teamResignConfirm"));
    if (!self || !yes)
        co_return;
    // The state closes the page when the resignation holds, so the result needs no handling, and
    // nothing here touches the view after this wait.
    co_await self->state_.resign();
}

QCoro::Task<void> TeamConsoleView::openOwnerSend()
{
    // ownerSendInputs() tests the owner role and toasts for an empty member list, so the plan is
    // not asked here.
    std::optional<TeamOwnerSendInputs> inputs = state_.ownerSendInputs();
    if (!inputs)
        co_return;
    QPointer<TeamConsoleView> self(this);
    const std::optional<QString> name = co_await showTeamOwnerSendDialog(this, theme_, std::move(*inputs));
    if (!self || !name)
        co_return;
    Q_EMIT self->state_.page().toast(QStringLiteral("已以 ") + *name + QStringLiteral(" 代发"));
}

QCoro::Task<void> TeamConsoleView::applyQuota()
{
    const TeamProfile *team = state_.page().teamOrNull();
    if (!team || !state_.plan().quotaApply)
        co_return;
    QPointer<TeamConsoleView> self(this);
    // Copied before the first wait: a reload meanwhile can replace the team, so the pointer is not
    // used after it.
    const std::optional<qint64> current = team->levelId;
    const std::optional<QList<TeamLevel>> levels = co_await state_.loadLevels();
    if (!self || !levels)
        co_return;
    // The form's submit holds a guarded pointer to the state and nothing of the view. Once the
    // state is gone it returns a task that has already finished.
    QPointer<TeamConsoleState> state(&self->state_);
    TeamUpgradeForm::Submit submit = [state](qint64 levelId, QString reason) -> QCoro::Task<void> {
        if (!state)
            return []() -> QCoro::Task<void> { co_return; }();
        return state->submitUpgrade(levelId, std::move(reason));
    };
    const std::optional<QString> text = co_await showTeamUpgradeDialog(self, theme_, *levels, current, submit);
    if (!self || !text)
        co_return;
    self->state_.upgradeClosed(*text);
}

// The page's task has started when the seam was called; this waits for its end, which is the
// closing of that page. The reload then picks up what was changed there, unless the console itself
// has closed meanwhile.
QCoro::Task<void> TeamConsoleView::afterPage(QCoro::Task<void> page, bool reload)
{
    QPointer<TeamConsoleView> self(this);
    co_await std::move(page);
    if (self && reload)
        co_await self->state_.page().load();
}

QCoro::Task<void> TeamConsoleView::openMembers()
{
    const TeamProfileInputs &inputs = state_.page().inputs();
    // No plan is asked, as this row has no entry in it and shows for every role. The small lambda
    // gives a finished task, so with an unset seam the tap does nothing.
    if (!inputs.consoleSeams.openMembers)
        return []() -> QCoro::Task<void> { co_return; }();
    return afterPage(inputs.consoleSeams.openMembers(this, inputs.teamId), true);
}

QCoro::Task<void> TeamConsoleView::openJoinRequests()
{
    const TeamProfileInputs &inputs = state_.page().inputs();
    if (!inputs.consoleSeams.openJoinRequests || !state_.plan().joinRequests)
        return []() -> QCoro::Task<void> { co_return; }();
    // Passes false: unlike after the other three pages, the team is not reloaded when this one
    // closes.
    return afterPage(inputs.consoleSeams.openJoinRequests(this, inputs.teamId), false);
}

QCoro::Task<void> TeamConsoleView::openAdminPicker()
{
    const TeamProfileInputs &inputs = state_.page().inputs();
    if (!inputs.consoleSeams.openAdminPicker || !state_.plan().adminEntry)
        return []() -> QCoro::Task<void> { co_return; }();
    return afterPage(inputs.consoleSeams.openAdminPicker(this, inputs.teamId), true);
}

QCoro::Task<void> TeamConsoleView::openSpeakWindows()
{
    const TeamProfileInputs &inputs = state_.page().inputs();
    const TeamProfile *team = state_.page().teamOrNull();
    // The row's action dates from the last render(), so team and plan are tested again at the tap.
    if (!team || !inputs.consoleSeams.openSpeakWindows || !state_.plan().speakTappable)
        return []() -> QCoro::Task<void> { co_return; }();
    return afterPage(inputs.consoleSeams.openSpeakWindows(this, inputs.teamId, team->effectiveSpeakWindows()), true);
}

} // namespace orvane
