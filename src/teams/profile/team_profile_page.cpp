/*
 * Shows one team as a card of members, team facts, chat settings and role-dependent actions, or as
 * a management console when the inputs ask for it. TeamProfileState holds the data, and its change
 * signal leads to render(), which picks the visible pane and copies state into the widgets. Taps
 * run coroutines that ask the user through a dialog or a pushed page and then call the state,
 * which reports back by its signals. The page can be destroyed while such a coroutine waits, so a
 * guarded pointer is checked before the page is touched again.
 */
#include "teams/profile/team_profile_page.h"

#include "teams/admin/notice/team_announcement_detail_page.h"
#include "teams/console/team_console_open.h"
#include "teams/console/team_console_pages.h"
#include "teams/team_qr_page.h"

#include "teams/console/team_console_state.h"
#include "teams/console/team_console_view.h"

#include "chat/settings/chat_settings_page.h"
#include "core/api/core_client.h"
#include "core/records/team_lock.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_picker_page.h"
#include "im/hidden/hidden_controller.h"
#include "media/pictures/avatar_tiers.h"
#include "teams/profile/team_member_grid.h"
#include "teams/profile/team_profile_dialogs.h"
#include "teams/profile/team_profile_state.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr QRgb kTeamRed = 0xFFFA5151;
constexpr QRgb kTeamGreen = 0xFF2F6B49;
// tapMember strips this prefix to get the account id back, so both sides must use the same text.
const QString kMemberKeyPrefix = QStringLiteral("teamMember-");


// A plain QWidget paints its palette's window colour only with autoFillBackground on. The holder
// exists for the 16 px inset at the left, which lines the rule up with the titles of teamRow.
QWidget *teamDivider(const OvixTheme &theme)
{
    auto *holder = new QWidget;
    holder->setFixedHeight(1);
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(16, 0, 0, 0);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette colours = divider->palette();
    colours.setColor(QPalette::Window, theme.colours().divider);
    divider->setPalette(colours);
    line->addWidget(divider);
    return holder;
}

// A row of the card: its title at the left, then what the caller adds.
FriendTapRow *teamRow(const OvixTheme &theme, const QString &key, const QString &title, const QColor &colour,
                      int height = 52)
{
    auto *row = new FriendTapRow(theme, key, height);
    row->setAccessibleName(title);
    row->line()->setContentsMargins(16, 0, 12, 0);
    row->line()->setSpacing(8);
    row->line()->addWidget(friendLabel(theme, title, 15, colour));
    return row;
}

// A row whose trimmed text shows under its title in at most two lines.
FriendTapRow *teamTextRow(const OvixTheme &theme, const QString &key, const QString &title, QLabel **value)
{
    auto *row = new FriendTapRow(theme, key, 52);
    row->setMinimumHeight(52);
    // The row is made with a height of 52; from here that is only the least height, so it can grow
    // when the value takes two lines.
    row->setMaximumHeight(QWIDGETSIZE_MAX);
    row->setAccessibleName(title);
    row->line()->setContentsMargins(16, 10, 12, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(friendLabel(theme, title, 15, theme.colours().textPrimary));
    *value = friendLabel(theme, QString(), 13, theme.colours().textSecondary, key + QStringLiteral("-text"));
    (*value)->setWordWrap(true);
    (*value)->setMaximumHeight(2 * (*value)->fontMetrics().lineSpacing() + 2);
    texts->addWidget(*value);
    row->line()->addLayout(texts, 1);
    row->line()->addWidget(friendChevron(theme.colours().textHint));
    return row;
}

// The text cut to two lines of the label's width.
QString twoLines(const QLabel *label, const QString &text, int width)
{
    // Whitespace runs, line breaks included, become single spaces first, so the text can be
    // measured as one line. With a width of 300 and an average character of 7 px, text up to 600
    // px stays whole; longer text is cut to 586 px. The two characters of slack leave some room
    // for what word wrapping loses at the end of the first line.
    const QFontMetrics metrics(label->font());
    const QString one = text.simplified();
    if (metrics.horizontalAdvance(one) <= 2 * width)
        return one;
    return metrics.elidedText(one, Qt::ElideRight, 2 * width - metrics.averageCharWidth() * 2);
}

} // namespace

TeamProfilePage::TeamProfilePage(TeamProfileInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("teamProfilePage"));
    // Hooks the host left empty are filled before the state is made from inputs_ and before the
    // body is built, so that both see the final set. The lambda keeps its own copy of the screens
    // and does not touch the page.
    if (!inputs_.openQr) {
        // The team's QR page, pushed as the screens push pages.
        inputs_.openQr = [screens = inputs_.screens](QWidget *from, const TeamQrOpening &opening) {
            TeamQrInputs qr;
            qr.screens = screens;
            qr.teamId = opening.teamId;
            qr.name = opening.name;
            qr.avatarImage = opening.avatarImage;
            qr.faces = opening.faces;
            qr.rawAvatar = opening.rawAvatar;
            qr.canShareCard = opening.canShareCard;
            pushFriendPage(screens, from, new TeamQrPage(std::move(qr)), QStringLiteral("teamQr"));
        };
    }
    if (!inputs_.openTextPage)
        inputs_.openTextPage = teamTextPageOpener(inputs_.screens);
    // The console and the pages it reaches are this library's unless the host brings its own.
    inputs_.consoleSeams = withTeamConsolePages(std::move(inputs_.consoleSeams), inputs_);
    // A page already in console mode gets no default opener. The lambda copies inputs_ before
    // openConsole is assigned, so the copy it carries holds an empty openConsole and not itself.
    if (!inputs_.openConsole && !inputs_.console) {
        inputs_.openConsole = [console = inputs_](QWidget *from, QString) { return openTeamConsole(from, console); };
    }
    // The state must exist before the bar, which asks it for the title, and before buildBody,
    // whose console branch takes a reference to it.
    state_ = new TeamProfileState(inputs_, this);
    bar_ = new FriendPageBar(inputs_.screens.theme, inputs_.console ? kTeamConsoleTitle : state_->title(),
                             QStringLiteral("teamProfile-title"));
    setAppBar(bar_);
    buildBody();
    connect(state_, &TeamProfileState::changed, this, [this] { render(); });
    connect(state_, &TeamProfileState::toast, this, [this](const QString &text) { snack(text); });
    connect(state_, &TeamProfileState::closeRequested, this, [this](const QVariant &result) { close(result); });
    // The hidden controller as it was when the page opened: its changes move the switch.
    if (HiddenConversationController *controller = activeHiddenConversationController()) {
        hiddenController_ = controller;
        hiddenChanges_ = connect(controller, &HiddenConversationController::changed, this, [this] { render(); });
    }
    // The first render shows the state as it is before loading starts. The signals are connected
    // by now, so whatever load() reports, even at once, reaches the page.
    render();
    state_->load();
}

TeamProfilePage::~TeamProfilePage()
{
    // The page's members go before the QObject part drops its connections, so the link to the
    // controller, which may outlive the page, is cut by hand first. Without a controller the
    // handle is empty and this does nothing.
    disconnect(hiddenChanges_);
}

void TeamProfilePage::snack(const QString &text)
{
    if (!text.isEmpty())
        showFriendSnack(this, text, inputs_.screens.theme);
}

void TeamProfilePage::close(const QVariant &result)
{
    // Both the state's closeRequested and openConsole can ask to close. Only the first call
    // counts, so the page is not popped twice and the first result stands.
    if (closing_)
        return;
    closing_ = true;
    closeFriendPage(this, result);
}

void TeamProfilePage::buildBody()
{
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    auto *body = new QWidget;
    stack_ = new QStackedLayout(body);
    loading_ = friendLoadingView(theme);
    loading_->setObjectName(QStringLiteral("teamProfile-loading"));
    stack_->addWidget(loading_);
    failed_ = new FriendFailedPane(theme, colours.textSecondary, QStringLiteral("teamProfile-error"),
                                   QStringLiteral("teamProfile-retry"), [this] { state_->load(); });
    stack_->addWidget(failed_);
    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("teamProfile-empty"));
    auto *emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    for (const auto &[text, size, colour] :
         {std::tuple{QStringLiteral("没有群资料"), 16, colours.textPrimary},
          std::tuple{QStringLiteral("稍后再打开，或检查网络后重试"), 13, colours.textSecondary}}) {
        QLabel *line = friendLabel(theme, text, size, colour);
        line->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(line);
    }
    emptyColumn->addStretch(1);
    stack_->addWidget(empty_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("teamProfile-list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // Only one of the two contents is built, so in console mode the card's widget pointers, such
    // as grid_ and more_, are not set up, and render() must not reach the code that uses them.
    scroll_->setWidget(inputs_.console ? buildConsoleContent() : buildCardContent());
    stack_->addWidget(scroll_);
    setBody(body);
}

QWidget *TeamProfilePage::buildConsoleContent()
{
    // The console state refers to the page's own TeamProfileState, and the view refers to the
    // console state, so neither may outlive what it refers to. The changed signals of both states
    // end in render().
    console_ = new TeamConsoleState(*state_, this);
    connect(console_, &TeamConsoleState::changed, this, [this] { render(); });
    TeamConsoleViewHooks hooks;
    hooks.editProfile = [this] { editProfile(); };
    hooks.leave = [this] { leave(); };
    consoleView_ = new TeamConsoleView(inputs_.screens.theme, *console_, std::move(hooks));
    qrEntry_ = friendTextButton(inputs_.screens.theme, QStringLiteral("▦"), QStringLiteral("teamQrEntry"),
                                inputs_.screens.theme.colours().textPrimary);
    qrEntry_->setToolTip(QStringLiteral("群二维码"));
    qrEntry_->setAccessibleName(QStringLiteral("群二维码"));
    qrEntry_->setAction([this] { openQr(); });
    qrEntry_->hide();
    bar_->setTrailing(qrEntry_);
    return consoleView_;
}

QWidget *TeamProfilePage::buildCardContent()
{
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    // Members.
    auto *members = new FriendBlock(theme, QStringLiteral("teamSectionMembers"));
    auto *membersInner = new QVBoxLayout;
    membersInner->setContentsMargins(16, 16, 16, 12);
    membersInner->setSpacing(12);
    grid_ = new TeamMemberGrid(theme, inputs_.screens.faces);
    // tapMember is a coroutine; its task is dropped here, and QCoro keeps it running to the end by
    // itself. The coroutines started from the other rows work the same way.
    grid_->setOnTap([this](const QString &key) { tapMember(key); });
    membersInner->addWidget(grid_);
    more_ = new FriendTapRow(theme, QStringLiteral("teamMoreMembers"), 36);
    more_->setAccessibleName(kTeamMoreMembersText);
    more_->line()->addStretch(1);
    more_->line()->addWidget(friendLabel(theme, kTeamMoreMembersText, 14, colours.textSecondary));
    QLabel *down = friendLabel(theme, QStringLiteral("⌄"), 14, colours.textSecondary);
    more_->line()->addWidget(down);
    more_->line()->addStretch(1);
    more_->setAction([this] { state_->expandMembers(); });
    membersInner->addWidget(more_);
    members->column()->addLayout(membersInner);
    column->addWidget(members);

    column->addWidget(buildInfoGroup());
    column->addWidget(buildChatGroup());

    auto *actions = new FriendBlock(theme, QStringLiteral("teamActionBlock"));
    // Left empty here; renderActions fills it once the team is loaded and the own role is known.
    actionColumn_ = actions->column();
    column->addWidget(actions);
    column->addSpacing(16);
    column->addStretch(1);
    return content;
}

QWidget *TeamProfilePage::buildInfoGroup()
{
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    auto *group = new FriendBlock(theme, QStringLiteral("teamSectionInfo"));
    QVBoxLayout *column = group->column();
    lock_ = friendLabel(theme, QString(), 13, QColor::fromRgba(kTeamRed), QStringLiteral("teamLockNotice"));
    lock_->setContentsMargins(16, 10, 16, 10);
    lock_->setWordWrap(true);
    column->addWidget(lock_);

    nameRow_ = teamRow(theme, QStringLiteral("teamNameRow"), QStringLiteral("群名称"), colours.textPrimary);
    nameRow_->line()->addStretch(1);
    nameValue_ = friendLabel(theme, QString(), 15, colours.textSecondary, QStringLiteral("teamNameRow-value"));
    nameValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The fixed width matches the 148 px that renderInfo cuts the name to, so change both
    // together.
    nameValue_->setFixedWidth(148);
    nameRow_->line()->addWidget(nameValue_);
    nameRow_->line()->addWidget(friendChevron(colours.textHint));
    column->addWidget(nameRow_);

    qrRow_ = teamRow(theme, QStringLiteral("teamQrRow"), QStringLiteral("群二维码"), colours.textPrimary);
    qrRow_->line()->addStretch(1);
    qrRow_->line()->addWidget(friendLabel(theme, QStringLiteral("▦"), 18, colours.textSecondary));
    qrRow_->line()->addWidget(friendChevron(colours.textHint));
    qrRow_->setAction([this] { openQr(); });
    column->addWidget(qrRow_);

    announcementRow_ = teamTextRow(theme, QStringLiteral("teamAnnouncementRow"), QStringLiteral("群公告"),
                                   &announcementValue_);
    announcementRow_->setAction([this] { openAnnouncement(); });
    column->addWidget(announcementRow_);
    introRow_ = teamTextRow(theme, QStringLiteral("teamIntroRow"), QStringLiteral("介绍"), &introValue_);
    introRow_->setAction([this] { openIntro(); });
    column->addWidget(introRow_);

    auto *marker = new QWidget;
    marker->setObjectName(QStringLiteral("teamSectionActions"));
    marker->setFixedHeight(0);
    column->addWidget(marker);
    inviteClosed_ = friendLabel(theme, kTeamInviteClosedText, 13, colours.textSecondary,
                                QStringLiteral("teamInviteClosed"));
    inviteClosed_->setContentsMargins(16, 8, 16, 10);
    column->addWidget(inviteClosed_);
    return group;
}

QWidget *TeamProfilePage::buildChatGroup()
{
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    auto *group = new FriendBlock(theme, QStringLiteral("teamSectionChat"));
    chatColumn_ = group->column();
    QLabel *heading = friendLabel(theme, QStringLiteral("聊天设置"), 13, colours.textSecondary,
                                  QStringLiteral("teamChatSettings"));
    heading->setContentsMargins(16, 12, 16, 4);
    chatColumn_->addWidget(heading);
    // The settings section exists only when the opener gave parameters. They are copied before
    // profileLayout is set, so inputs_ keeps the original. The toast signal is connected before
    // load() starts, so no early message is lost.
    if (inputs_.chatSettings) {
        ChatSettingsParams params = *inputs_.chatSettings;
        params.profileLayout = true;
        settings_ = new ChatSettingsPage(std::move(params), theme);
        settings_->setObjectName(QStringLiteral("teamChatSettingsSection"));
        connect(&settings_->state(), &ChatSettingsState::toast, this, [this](const QString &text) { snack(text); });
        chatColumn_->addWidget(settings_);
        settings_->state().load();
    }
    auto *session = new QWidget;
    session->setObjectName(QStringLiteral("teamSessionRow"));
    auto *sessionColumn = new QVBoxLayout(session);
    sessionColumn->setContentsMargins(0, 0, 0, 0);
    sessionColumn->setSpacing(0);
    hide_ = new DskSwitch(QStringLiteral("隐藏会话"), colours);
    hide_->setObjectName(QStringLiteral("teamHiddenToggle"));
    // The switch only passes the wish on; its shown value is set again from teamHidden() in the
    // next render, which puts it back if the change did not take.
    hide_->setOnChange([this](bool on) { state_->setHidden(on); });
    sessionColumn->addLayout(friendRowInset(hide_));
    hideDivider_ = teamDivider(theme);
    sessionColumn->addWidget(hideDivider_);
    clearRow_ = teamRow(theme, QStringLiteral("teamDangerClear"), QStringLiteral("清空聊天记录（仅自己）"),
                        colours.textPrimary);
    clearRow_->line()->addStretch(1);
    clearRow_->line()->addWidget(friendChevron(colours.textHint));
    clearRow_->setAction([this] { confirmClearChat(); });
    sessionColumn->addWidget(clearRow_);
    chatColumn_->addWidget(session);
    return group;
}

void TeamProfilePage::render()
{
    const TeamProfileState &state = *state_;
    if (!inputs_.console)
        bar_->setTitle(state.title());
    // The console's QR action, once there is a team to show it for.
    if (qrEntry_)
        qrEntry_->setVisible(state.team().has_value());
    // The order matters: loading hides an old error, and an error is shown before the missing team
    // that may come with it. Past these tests team() holds a value, which renderInfo relies on
    // when it dereferences it.
    if (state.loading()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (state.error()) {
        failed_->setText(*state.error());
        stack_->setCurrentWidget(failed_);
        return;
    }
    if (!state.team()) {
        stack_->setCurrentWidget(empty_);
        return;
    }
    stack_->setCurrentWidget(scroll_);
    if (consoleView_) {
        consoleView_->render();
        return;
    }
    renderMembers();
    renderInfo();
    renderChatGroup();
    renderActions();
}

void TeamProfilePage::renderMembers()
{
    const TeamProfileState &state = *state_;
    // plan.tiles must not exceed the number of cardMembers(), as both loops index the list by it.
    const TeamStripPlan plan = state.stripPlan();
    const QList<TeamMemberInfo> members = state.cardMembers();
    // The tiles are made anew only when what they show changed.
    QString shown = QString::number(plan.tiles) + (plan.invite ? QLatin1Char('+') : QLatin1Char('-'));
    // Two members with the invite tile on give "2+", then one line for each member with id,
    // nickname, team nickname and face address parted by tabs. Any new datum that a tile shows has
    // to join this text, or its change would not reach the grid.
    for (int i = 0; i < plan.tiles; ++i) {
        const TeamMemberInfo &member = members[i];
        shown += QChar(u'\n') + member.accid + QChar(u'\t') + member.nickname.value_or(QString()) + QChar(u'\t')
                 + member.teamNick.value_or(QString()) + QChar(u'\t') + member.avatarUrl.value_or(QString());
    }
    if (shown != gridShown_) {
        gridShown_ = shown;
        QList<TeamGridTile> tiles;
        tiles.reserve(plan.tiles);
        const CoreClient *client = inputs_.screens.client.get();
        for (int i = 0; i < plan.tiles; ++i) {
            const TeamMemberInfo &member = members[i];
            TeamGridTile tile;
            tile.key = kMemberKeyPrefix + member.accid;
            tile.accid = member.accid;
            tile.label = teamMemberLabel(member);
            if (client)
                tile.avatarUrl = friendFaceUrl(*client, member.avatarUrl);
            tiles.append(std::move(tile));
        }
        grid_->setTiles(std::move(tiles), plan.invite);
    }
    more_->setVisible(plan.more);
}

void TeamProfilePage::renderInfo()
{
    const TeamProfile &team = *state_->team();
    const std::optional<QString> lock = teamLockNoticeText(team.teamLock(), team.frozenUntil);
    lock_->setVisible(lock.has_value());
    if (lock) {
        const TeamLockState kind = team.teamLock();
        // Banned is red, frozen orange, and the rest take the secondary text colour. The palette
        // is set anew each time, because the same label serves all kinds in turn.
        const QColor colour = kind == TeamLockState::Banned   ? QColor::fromRgba(kTeamRed)
                              : kind == TeamLockState::Frozen ? QColor(0xFF, 0x98, 0x00)
                                                              : inputs_.screens.theme.colours().textSecondary;
        QPalette palette = lock_->palette();
        palette.setColor(QPalette::WindowText, colour);
        lock_->setPalette(palette);
        lock_->setText(*lock);
    }
    const QString name = team.name.trimmed();
    const QString shownName = name.isEmpty() ? QStringLiteral("未设置") : name;
    nameValue_->setText(nameValue_->fontMetrics().elidedText(shownName, Qt::ElideRight, 148));
    nameValue_->setToolTip(shownName);
    const bool staff = state_->selfIsStaff();
    // An empty function takes the tap away from those who are not staff. It is set on each render,
    // so a role change takes effect without rebuilding the row.
    nameRow_->setAction(staff ? std::function<void()>([this] { editProfile(); }) : std::function<void()>());
    // From the viewport's width go the column's margins (12 + 12), the row's (16 and 12) and a
    // further 26 px. A viewport of 378 px leaves 300; one of 150 would leave 72 and is raised to
    // 120.
    const int textWidth = qMax(120, scroll_->viewport()->width() - 24 - 16 - 12 - 26);
    const QString announcement = team.announcement.value_or(QString()).trimmed();
    announcementValue_->setVisible(!announcement.isEmpty());
    announcementValue_->setText(twoLines(announcementValue_, announcement, textWidth));
    const QString intro = team.intro.value_or(QString()).trimmed();
    introValue_->setVisible(!intro.isEmpty());
    introValue_->setText(twoLines(introValue_, intro, textWidth));
    inviteClosed_->setVisible(!state_->canInvite());
}

void TeamProfilePage::renderChatGroup()
{
    // The controller is asked for on each render, so the switch and its divider go away together
    // when none is active. The switch is blocked while a change is under way or while no key for
    // the conversation is known.
    HiddenConversationController *controller = activeHiddenConversationController();
    hide_->setVisible(controller != nullptr);
    hideDivider_->setVisible(controller != nullptr);
    if (controller) {
        hide_->setValue(state_->teamHidden());
        hide_->setEnabled(!state_->hideBusy() && state_->hiddenKey().has_value());
    }
    clearRow_->setEnabled(!state_->clearChatBusy());
}

void TeamProfilePage::renderActions()
{
    const TeamProfileState &state = *state_;
    const QString role = state.selfRole();
    const bool listed = state.selfIsMember();
    // A shape such as "manager+" names the role and whether the user is in the member list, the
    // two things from the state that decide the rows. The rows are rebuilt only when it changes.
    // Even with no role it is "-" and not empty, so the first render differs from an empty
    // actionsShape_ and builds them.
    const QString shape = role + (listed ? QStringLiteral("+") : QStringLiteral("-"));
    if (shape == actionsShape_)
        return;
    actionsShape_ = shape;
    // takeAt gives up ownership of the layout item but leaves the widget with its parent, so both
    // are deleted. An item without a widget gives null, which delete accepts.
    while (QLayoutItem *item = actionColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    const auto actionRow = [&](const QString &key, const QString &title, const QColor &colour,
                               std::function<void()> tap) {
        FriendTapRow *row = teamRow(theme, key, title, colour);
        row->line()->addStretch(1);
        row->line()->addWidget(friendChevron(colour));
        row->setAction(std::move(tap));
        return row;
    };
    // Owner: console entry, dismiss, transfer and, when listed, the message row, with no leave
    // button. Manager: console entry, then the button row. Anyone else: the button row alone.
    const bool owner = role == QLatin1String("owner");
    // The console is the host's to open; without one the entry is not offered.
    if ((owner || role == QLatin1String("manager")) && inputs_.openConsole) {
        actionColumn_->addWidget(actionRow(QStringLiteral("teamConsoleEntry"), QStringLiteral("群管理控制台"),
                                           colours.textPrimary, [this] { openConsole(); }));
        actionColumn_->addWidget(teamDivider(theme));
    }
    if (owner) {
        const QColor red = QColor::fromRgba(kTeamRed);
        actionColumn_->addWidget(actionRow(QStringLiteral("teamDismiss"), QStringLiteral("解散此群"), red,
                                           [this] { dismissTeam(); }));
        actionColumn_->addWidget(teamDivider(theme));
        actionColumn_->addWidget(actionRow(QStringLiteral("teamTransfer"), QStringLiteral("转让此群"), red,
                                           [this] { transferTeam(); }));
        if (listed) {
            actionColumn_->addWidget(teamDivider(theme));
            actionColumn_->addWidget(actionRow(QStringLiteral("teamEnterChat"), QStringLiteral("发送消息"),
                                               QColor::fromRgba(kTeamGreen), [this] { enterChat(); }));
        }
        return;
    }
    // The button row: leave at 30 %, "发送消息" taking the rest.
    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("teamButtonRow"));
    auto *line = new QHBoxLayout(buttons);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(8);
    const auto button = [&](const QString &key, const QString &label, QRgb colour, std::function<void()> tap) {
        auto *made = new OvixButton(theme, label,
                                    OvixButtonLook{.variant = OvixButtonVariant::filled,
                                                   // 40 high with the narrower padding: "退出群聊" fits 30 %.
                                                   .size = OvixButtonSize::small,
                                                   .foreground = QColor(Qt::white),
                                                   .background = QColor::fromRgba(colour),
                                                   .expand = true});
        made->setKey(key);
        made->setAccessibleName(label);
        made->setMinimumHeight(40);
        made->setAction(std::move(tap));
        return made;
    };
    // The factors 3 and 7 share the width left after margins and spacing: at 360 px that is 360 -
    // 32 - 8 = 320, so 96 and 224. When the user is not listed, a stretch of 7 takes the second
    // place, so the leave button does not widen.
    line->addWidget(button(QStringLiteral("teamLeave"), QStringLiteral("退出群聊"), kTeamRed, [this] { leave(); }), 3);
    if (listed)
        line->addWidget(button(QStringLiteral("teamEnterChat"), QStringLiteral("发送消息"), kTeamGreen,
                               [this] { enterChat(); }),
                        7);
    else
        line->addStretch(7);
    actionColumn_->addWidget(buttons);
}

QCoro::Task<void> TeamProfilePage::tapMember(QString key)
{
    if (key == QLatin1String("teamInvite")) {
        co_await invite();
        co_return;
    }
    if (!key.startsWith(kMemberKeyPrefix) || !state_->team())
        co_return;
    // For "teamMember-u42" the prefix is 11 characters long, which leaves "u42".
    const QString accid = key.mid(kMemberKeyPrefix.size());
    std::optional<TeamMemberInfo> member;
    // The search goes through the team's members as they are now, since the tile may be older than
    // the list. The hit is copied, so a reload during the nickname dialog can't pull it away.
    for (const TeamMemberInfo &listed : state_->team()->members)
        if (listed.accid == accid) {
            member = listed;
            break;
        }
    if (!member)
        co_return;
    switch (state_->memberTap(*member)) {
    case TeamProfileState::MemberTap::EditNick:
        co_await editMemberNick(*member);
        break;
    case TeamProfileState::MemberTap::OpenProfile:
        if (inputs_.screens.openPerson) {
            FriendInfo person;
            person.accid = member->accid;
            person.nickname = teamMemberLabel(*member);
            person.avatarUrl = member->avatarUrl;
            person.starred = false;
            inputs_.screens.openPerson(FriendOpening(person));
        }
        break;
    case TeamProfileState::MemberTap::Nothing:
        break;
    }
}

QCoro::Task<void> TeamProfilePage::editProfile()
{
    // The name row has no action for others, but the console's hook and a role change between
    // render and tap also lead here, so the role is tested again.
    if (!state_->team() || !state_->selfIsStaff())
        co_return;
    // The page must not be used through this after the wait: self turns null when the page is
    // destroyed, while the coroutine's frame, with self in it, lives on.
    QPointer<TeamProfilePage> self(this);
    const std::optional<TeamProfileEdit> edit =
        co_await showEditTeamDialog(this, inputs_.screens.theme, *state_->team());
    if (!self || !edit)
        co_return;
    co_await self->state_->saveProfile(*edit);
}

QCoro::Task<void> TeamProfilePage::editMemberNick(TeamMemberInfo member)
{
    // The dialog starts from the team nickname alone, not from the label shown on the tile. An
    // empty answer goes on to saveNick as well; only a cancel stops here.
    QPointer<TeamProfilePage> self(this);
    const std::optional<QString> text =
        co_await showNickDialog(this, inputs_.screens.theme, member.teamNick.value_or(QString()));
    if (!self || !text)
        co_return;
    co_await self->state_->saveNick(std::move(member), *text);
}

QCoro::Task<void> TeamProfilePage::invite()
{
    if (!state_->canInvite())
        co_return;
    QPointer<TeamProfilePage> self(this);
    FriendPickerArgs args;
    args.client = inputs_.screens.client;
    args.session = inputs_.screens.session;
    args.collation = inputs_.screens.collation;
    args.title = QStringLiteral("邀请好友入群");
    // Members already in the team are excluded in the picker, as the list stood when it opened.
    if (state_->team())
        for (const TeamMemberInfo &member : state_->team()->members)
            args.excluded.insert(member.accid);
    auto *picker = new FriendPickerPage(std::move(args), inputs_.screens.theme, inputs_.screens.faces);
    const QVariant result = co_await pushFriendPage(inputs_.screens, this, picker, QStringLiteral("friendPicker"));
    if (!self)
        co_return;
    // A picker closed without a choice gives a variant that converts to an empty list, so the
    // state's invite() is called with no ids in that case.
    QStringList accids;
    for (const FriendInfo &person : result.value<QList<FriendInfo>>())
        accids.append(person.accid);
    co_await self->state_->invite(accids);
}

QCoro::Task<void> TeamProfilePage::dismissTeam()
{
    if (!state_->selfIsOwner())
        co_return;
    QPointer<TeamProfilePage> self(this);
    const bool confirmed = co_await confirmTeamAction(this, inputs_.screens.theme,
                                                      QStringLiteral("解散此群？解散后，所有成员都会退出，且无法恢复。"),
                                                      QStringLiteral("teamDismissConfirm"));
    if (!self || !confirmed)
        co_return;
    co_await self->state_->dismiss();
}

QCoro::Task<void> TeamProfilePage::transferTeam()
{
    if (!state_->team() || !state_->selfIsOwner())
        co_return;
    // One copy of the candidates serves the sheet and the label lookup, so the name in the
    // question belongs to the id that was picked even if the state reloads meanwhile.
    const QList<TeamMemberInfo> candidates = state_->transferCandidates();
    if (candidates.isEmpty()) {
        snack(QStringLiteral("没有可转让的成员"));
        co_return;
    }
    QPointer<TeamProfilePage> self(this);
    const std::optional<QString> chosen = co_await pickTransferTarget(this, inputs_.screens.theme, candidates);
    if (!self || !chosen)
        co_return;
    QString label;
    for (const TeamMemberInfo &member : candidates)
        if (member.accid == *chosen)
            label = teamMemberLabel(member);
    const bool confirmed = co_await confirmTeamAction(
        self, self->inputs_.screens.theme, QStringLiteral("将群主转让给 ") + label + QStringLiteral("？转让后你将成为普通成员。"),
        QStringLiteral("teamTransferConfirm"));
    if (!self || !confirmed)
        co_return;
    co_await self->state_->transferTo(*chosen);
}

QCoro::Task<void> TeamProfilePage::confirmClearChat()
{
    // beginClearChat() pairs with endClearChat(), so each way out with the page alive has to reach
    // the latter. The code below also relies on a conversation being present once this has
    // returned true.
    if (!state_->beginClearChat())
        co_return;
    QPointer<TeamProfilePage> self(this);
    // A copy of the inputs keeps the client, the port and the callbacks valid while the clearing
    // runs, even when the page goes first.
    const TeamProfileInputs inputs = inputs_;
    auto clearing = clearConversationHistory(
        this, *inputs.conversation, inputs.screens.client, inputs.readPort,
        [self](QString text) {
            if (self)
                self->snack(text);
        },
        inputs.onCleared, inputs.screens.session, inputs.clearServices ? inputs.clearServices() : ChatClearServices{});
    // The exception is kept and not thrown on at once, so that endClearChat() runs first;
    // otherwise a failed clear would leave the pair open. If the page is gone, there is nothing to
    // end and the failure goes no further.
    std::exception_ptr failure;
    try {
        co_await std::move(clearing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->state_->endClearChat();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> TeamProfilePage::leave()
{
    QPointer<TeamProfilePage> self(this);
    const std::optional<ActionConfirm> confirmed = co_await confirmActionWithOptionalClear(
        QStringLiteral("teamLeaveConfirm"), QStringLiteral("退出"), this, QStringLiteral("确定退出该群？"),
        QStringLiteral("退出群聊"));
    if (!self || !confirmed)
        co_return;
    co_await self->state_->leave(confirmed->clearHistory);
}

QCoro::Task<void> TeamProfilePage::openConsole()
{
    if (!inputs_.openConsole || !state_->selfIsStaff())
        co_return;
    QPointer<TeamProfilePage> self(this);
    const bool left = co_await inputs_.openConsole(this, inputs_.teamId);
    if (!self)
        co_return;
    // True means the user left the team from the console, so this page has nothing to show and
    // closes with true as well. Otherwise the console may have changed the team, and the data is
    // loaded again.
    if (left)
        self->close(true);
    else
        self->state_->load();
}

QCoro::Task<void> TeamProfilePage::openAnnouncement()
{
    if (!state_->team())
        co_return;
    const QString text = state_->team()->announcement.value_or(QString()).trimmed();
    const bool staff = state_->selfIsStaff();
    // With a text, everyone gets the detail page; without one, staff get the edit page and others
    // only a message.
    if (text.isEmpty() && !staff) {
        snack(QStringLiteral("无公告信息"));
        co_return;
    }
    if (!inputs_.openTextPage)
        co_return;
    QPointer<TeamProfilePage> self(this);
    TeamTextPageOpening opening{text.isEmpty() ? TeamTextPageKind::AnnouncementEdit : TeamTextPageKind::AnnouncementDetail,
                                inputs_.teamId, text, staff};
    const bool changed = co_await inputs_.openTextPage(this, opening);
    if (self && changed)
        self->state_->load();
}

QCoro::Task<void> TeamProfilePage::openIntro()
{
    if (!state_->team())
        co_return;
    if (!state_->selfIsStaff()) {
        snack(QStringLiteral("只有群主或管理员可以修改此介绍！"));
        co_return;
    }
    if (!inputs_.openTextPage)
        co_return;
    QPointer<TeamProfilePage> self(this);
    TeamTextPageOpening opening{TeamTextPageKind::IntroEdit, inputs_.teamId,
                                state_->team()->intro.value_or(QString()).trimmed(), true};
    const bool changed = co_await inputs_.openTextPage(this, opening);
    if (self && changed)
        self->state_->load();
}

void TeamProfilePage::openQr()
{
    const TeamProfile *team = state_->teamOrNull();
    if (!team || !inputs_.openQr)
        return;
    TeamQrOpening opening;
    opening.teamId = inputs_.teamId;
    const QString name = team->name.trimmed();
    opening.name = name.isEmpty() ? QStringLiteral("群聊") : name;
    const CoreClient *client = inputs_.screens.client.get();
    // Without a client the path goes through unchanged. The resolver holds a bare pointer to the
    // client that inputs_ keeps alive, so it must not be stored beyond this call.
    const AddressResolver absolute = [client](const QString &path) { return client ? client->absoluteUrl(path) : path; };
    if (const std::optional<QString> hd = avatarUrlFor(team->avatarUrl, AvatarSize::Hd))
        opening.avatarImage = absolute(*hd);
    opening.faces = teamAvatarFaces(absolute, name.isEmpty() ? QStringLiteral("群") : name, team->members);
    opening.rawAvatar = team->avatarUrl;
    opening.canShareCard = state_->canShareCard();
    inputs_.openQr(this, opening);
}

QCoro::Task<void> TeamProfilePage::enterChat()
{
    if (!state_->team() || !state_->selfIsMember())
        co_return;
    if (!state_->chatConversation()) {
        snack(QStringLiteral("这个群还没有会话"));
        co_return;
    }
    QPointer<TeamProfilePage> self(this);
    // enterChat may pop this page, which destroys inputs_; the local copy keeps the function being
    // called alive.
    const TeamProfileInputs inputs = inputs_;
    const std::optional<ConversationSummary> row = co_await state_->resolveChatConversation();
    if (!self || !row)
        co_return;
    if (inputs.enterChat) {
        inputs.enterChat(*row);
        co_return;
    }
    co_await openChatFrom(inputs.screens, self, ChatOpening{*row, std::nullopt, {}});
}

} // namespace orvane

namespace orvane {

// Set only by buildChatGroup when the inputs carry chatSettings, so a caller has to allow for
// null, as in console mode.
ChatSettingsPage *TeamProfilePage::chatSettings() const
{
    return settings_;
}

} // namespace orvane
