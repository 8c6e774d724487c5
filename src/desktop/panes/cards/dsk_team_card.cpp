/*
 * Builds the team card, shown either as a pane in the stage or as a dialog over a window. The view
 * keeps no team data of its own: it reads a DskTeamCardState and rebuilds its body whenever that
 * state emits changed, while failures appear as short snack messages. Buttons call handlers found
 * in the state's actions, and a profile edit runs as a coroutine from dialog to save to the next
 * rebuild. Methods that leave the card copy what they still need before dismissing it, because the
 * view, and in the dialog its state too, may go away with it.
 */
#include "desktop/panes/cards/dsk_team_card.h"

#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/controls/dsk_plain_tip.h"
#include "desktop/panes/cards/dsk_person_card_host.h"
#include "desktop/panes/cards/dsk_team_card_profile.h"
#include "desktop/panes/cards/dsk_team_card_state.h"
#include "desktop/panes/teams/dsk_team_snapshot.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

QString dskTeamCardTitle(int count)
{
    return QStringLiteral("聊天信息(") + QString::number(count) + QLatin1Char(')');
}

QWidget *dskTeamCardCell(const DskPerson &member, const QString &key)
{
    auto *cell = new QWidget;
    cell->setObjectName(key);
    cell->setFixedSize(DskTeamCardGrid::kCellWidth, DskTeamCardGrid::kCellHeight);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *face = new DskCardFace(member.name, member.accid, 48);
    face->setPictureUrl(member.avatarUrl);
    column->addWidget(face, 0, Qt::AlignHCenter);
    auto *line = new QHBoxLayout;
    line->setSpacing(3);
    QLabel *tag = dskCardLabel(dskTeamRoleLabel(dskTeamRoleOf(member)), QString(), 10, kDskCardGrey);
    QLabel *name = dskCardLabel(QString(), QString(), 12, kDskCardInk);
    // The name gets what the role tag and the 3 pixel spacing leave of the cell: a tag 25 wide
    // leaves 88 - 25 - 3 = 60. The floor of 12 keeps a very wide tag from making the width tiny or
    // negative. The tooltip carries the full name that the elision may cut.
    const int room = DskTeamCardGrid::kCellWidth - tag->sizeHint().width() - 3;
    name->setText(QFontMetrics(name->font()).elidedText(member.name, Qt::ElideRight, std::max(room, 12)));
    name->setToolTip(dskPlainTip(member.name));
    line->addStretch(1);
    line->addWidget(name);
    line->addWidget(tag);
    line->addStretch(1);
    column->addLayout(line);
    return cell;
}

QLabel *dskTeamCardSection(const QString &text, const QString &key = {})
{
    QLabel *label = dskCardLabel(text, key, 12, kDskCardGrey, true);
    label->setContentsMargins(0, 16, 0, 6);
    return label;
}

// Both pointers are guarded and passed by value, so they live in the coroutine frame and turn null
// if the card is destroyed while the dialog is open. That is why the state is tested again after
// the await, together with a cancelled dialog, which answers with no profile.
QCoro::Task<void> dskTeamCardEditFlow(QPointer<QWidget> anchor, QPointer<DskTeamCardState> state)
{
    if (!anchor || !state || !state->actions().saveProfile || state->saving())
        co_return;
    auto asked = showDskTeamCardProfile(anchor, state->name(), state->shown().announcement);
    const std::optional<DskTeamCardProfile> edited = co_await asked;
    if (!edited || !state)
        co_return;
    auto saving = state->saveProfile(edited->name, edited->announcement);
    co_await saving;
}

} // namespace

DskTeamCardGrid::DskTeamCardGrid(const QList<DskPerson> &members, const QString &prefix, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(prefix);
    for (const DskPerson &member : members) {
        QWidget *cell = dskTeamCardCell(member, prefix + QLatin1Char('-') + member.accid);
        cell->setParent(this);
        cells_.append(cell);
    }
    // The cells are moved by hand rather than by a layout, so the policy must say that the height
    // follows from the width. Otherwise a narrower card would not reserve room for the extra rows.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DskTeamCardGrid::columnsIn(int width)
{
    // A row of n cells needs n * 88 + (n - 1) * 20 pixels; adding one gap to the width makes each
    // cell cost an even 108. A width of 412 gives 432 / 108 = 4 columns, and 411 gives 3. The
    // minimum of one also keeps the callers from dividing by zero.
    return std::max(1, (width + kGapX) / (kCellWidth + kGapX));
}

int DskTeamCardGrid::heightForWidth(int width) const
{
    if (cells_.isEmpty())
        return 0;
    const int columns = columnsIn(width);
    // Rounds up, so a part-filled last row counts: 9 cells in 4 columns give 12 / 4 = 3 rows and a
    // height of 3 * 74 + 2 * 12 = 246.
    const int rows = int((cells_.size() + columns - 1) / columns);
    return rows * kCellHeight + (rows - 1) * kGapY;
}

QSize DskTeamCardGrid::sizeHint() const
{
    const int width = 4 * kCellWidth + 3 * kGapX;
    return {width, heightForWidth(width)};
}

void DskTeamCardGrid::resizeEvent(QResizeEvent *)
{
    place();
}

void DskTeamCardGrid::place()
{
    const int columns = columnsIn(width());
    // Fills row by row. With 4 columns, index 5 lands in row 1, column 1, at x 108 and y 86.
    for (qsizetype i = 0; i < cells_.size(); ++i) {
        const int row = int(i / columns);
        const int column = int(i % columns);
        cells_.at(i)->move(column * (kCellWidth + kGapX), row * (kCellHeight + kGapY));
    }
}

// The back button's closure is created before onClose_ is initialised. This works because it
// captures this and reads the member only when clicked, by which time the constructor has stored
// the callback.
DskTeamCardView::DskTeamCardView(DskTeamCardState *state, std::function<void()> onClose, QWidget *parent)
    : DskCardPage(dskCardBar(QString(), QStringLiteral("dsk-team-card-back"), QStringLiteral("dsk-team-card-title"),
                             [this] { dskDismissCard(this, onClose_); }),
                  parent),
      state_(state), onClose_(std::move(onClose))
{
    // The title label is made inside the bar handed to the base class, so it is looked up by its
    // object name. This has to happen before render(), which writes to it.
    title_ = findChild<QLabel *>(QStringLiteral("dsk-team-card-title"));
    OvixButton *send = dskCardMessageButton();
    send->setAction([this] { message(); });
    setFoot(send);
    connect(state_, &DskTeamCardState::changed, this, [this] { render(); });
    connect(state_, &DskTeamCardState::failed, this, [this](const QString &text) { dskCardSnack(this, text); });
    render();
}

void DskTeamCardView::render()
{
    if (!state_)
        return;
    const DskTeamCardState &card = *state_;
    const DskTeamSnapshot &team = card.shown();
    title_->setText(dskTeamCardTitle(card.count()));
    // The closure borrows card and team by reference, so it must run before render() returns. The
    // button closures made inside it capture only this and look the state up again when clicked.
    refill([this, &card, &team](QVBoxLayout *column) {
        column->addSpacing(16);
        auto *face = new DskCardFace(card.name(), team.teamId, 64, card.headerFaces());
        face->setObjectName(QStringLiteral("dsk-team-card-avatar"));
        column->addWidget(face, 0, Qt::AlignHCenter);
        column->addSpacing(12);
        QLabel *name = dskCardLabel(card.name(), QStringLiteral("dsk-team-card-name"), 17, kDskCardInk, true);
        name->setAlignment(Qt::AlignHCenter);
        name->setWordWrap(true);
        column->addWidget(name);
        const auto centred = [column](QLabel *label) {
            label->setAlignment(Qt::AlignHCenter);
            column->addSpacing(4);
            column->addWidget(label);
        };
        if (!team.levelName.trimmed().isEmpty())
            centred(dskCardLabel(team.levelName.trimmed(), QStringLiteral("dsk-team-card-level"), 12,
                                 dskCardTheme().colours().accent.rgba()));
        if (!team.teamId.trimmed().isEmpty())
            centred(dskCardLabel(QStringLiteral("群号 ") + team.teamId.trimmed(), QStringLiteral("dsk-team-card-no"),
                                 13, kDskCardGrey));
        centred(dskCardLabel(QString::number(card.count()) + QStringLiteral(" 人"),
                             QStringLiteral("dsk-team-card-count"), 13, kDskCardGrey));
        // The profile button needs only a handler, while the manage and edit buttons also need the
        // viewer to be a manager. The row and its spacing are left out when none of the three
        // applies.
        const bool profile = bool(card.actions().openProfile);
        if (card.canManage() || card.canEdit() || profile) {
            auto *buttons = new QHBoxLayout;
            buttons->addStretch(1);
            if (profile) {
                auto *profileButton = new OvixButton(dskCardTheme(), QStringLiteral("群资料"),
                                                     OvixButtonLook{OvixButtonVariant::text, OvixButtonSize::small});
                profileButton->setKey(QStringLiteral("dsk-team-card-profile"));
                profileButton->setAction([this] { openProfile(); });
                buttons->addWidget(profileButton);
            }
            if (card.canManage()) {
                auto *manageButton = new OvixButton(dskCardTheme(), QStringLiteral("群管理"),
                                                    OvixButtonLook{OvixButtonVariant::text, OvixButtonSize::small});
                manageButton->setKey(QStringLiteral("dsk-team-card-manage"));
                manageButton->setAction([this] { manage(); });
                buttons->addWidget(manageButton);
            }
            if (card.canEdit()) {
                auto *editButton = new OvixButton(dskCardTheme(), QStringLiteral("编辑群资料"),
                                                  OvixButtonLook{OvixButtonVariant::text, OvixButtonSize::small});
                editButton->setKey(QStringLiteral("dsk-team-card-edit"));
                // During a save the button stays visible but gets no action. The state emits
                // changed when the save starts and again when it ends, and the second rebuild
                // gives the action back.
                if (!card.saving())
                    editButton->setAction([this] { editProfile(); });
                buttons->addWidget(editButton);
            }
            buttons->addStretch(1);
            column->addSpacing(6);
            column->addLayout(buttons);
        }
        column->addWidget(dskTeamCardSection(QStringLiteral("群公告")));
        // The trimmed copy only decides whether there is an announcement; the label shows the text
        // as it was given.
        const QString announcement = team.announcement.trimmed();
        QLabel *notice = announcement.isEmpty()
                             ? dskCardLabel(QStringLiteral("暂无公告"), QStringLiteral("dsk-team-card-announcement"),
                                            14, kDskCardGrey)
                             : dskCardLabel(team.announcement, QStringLiteral("dsk-team-card-announcement"), 14,
                                            kDskCardInk);
        notice->setWordWrap(true);
        column->addWidget(dskCardLine(notice));
        if (card.error()) {
            column->addSpacing(6);
            column->addWidget(dskCardLabel(*card.error(), QStringLiteral("dsk-team-card-edit-error"), 12,
                                           dskCardTheme().colours().danger.rgba()));
        }
        // Owners and managers are picked out in the order of the member list and appear again in
        // the full grid below. The two grids use different key prefixes, so the same account does
        // not get the same cell key twice.
        QList<DskPerson> core;
        for (const DskPerson &member : team.members) {
            const QString role = dskTeamRoleOf(member);
            if (role == QStringLiteral("owner") || role == QStringLiteral("manager"))
                core.append(member);
        }
        column->addWidget(dskTeamCardSection(QStringLiteral("核心成员")));
        if (core.isEmpty())
            column->addWidget(
                dskCardLine(dskCardLabel(QStringLiteral("暂无"), QStringLiteral("dsk-team-card-core-empty"), 14,
                                         kDskCardGrey)));
        else
            column->addWidget(dskCardLine(new DskTeamCardGrid(core, QStringLiteral("dsk-team-card-core"))));
        column->addWidget(dskTeamCardSection(QStringLiteral("所有成员"), QStringLiteral("dsk-team-card-members")));
        if (team.members.isEmpty())
            column->addWidget(dskCardLine(dskCardLabel(QStringLiteral("暂无"), QString(), 14, kDskCardGrey)));
        else
            column->addWidget(dskCardLine(new DskTeamCardGrid(team.members, QStringLiteral("dsk-team-card-member"))));
        // Only the shown team's own conversation has settings to act on.
        if (!state_->chat().shown())
            return;
        column->addWidget(dskTeamCardSection(QStringLiteral("聊天设置")));
        addDskCardChatSettings(column, QStringLiteral("dsk-team-card-"), state_->chat(), [this] { clear(); });
    });
}

void DskTeamCardView::editProfile()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its handle. The guarded pointers in the flow cover a card that closes in the
    // meantime.
    dskTeamCardEditFlow(this, state_);
}

void DskTeamCardView::manage()
{
    if (!state_ || !state_->canManage())
        return;
    // The handler is copied first because dismissing the card may destroy this view and its state;
    // after that only the local is used. canManage() has already established that it is not empty.
    auto open = state_->actions().manage;
    dskDismissCard(this, onClose_);
    open();
}

void DskTeamCardView::clear()
{
    if (!state_)
        return;
    // Unlike the other handlers, this one leaves the card open. Without a handler the user gets
    // only a notice and nothing is cleared.
    if (state_->actions().clearHistory) {
        auto clearHistory = state_->actions().clearHistory;
        clearHistory();
        return;
    }
    showDskCardNotice(this, QStringLiteral("清空聊天记录"), QStringLiteral("清空后，聊天记录将无法找回。"),
                      QStringLiteral("dsk-card-clear-ask"), QStringLiteral("清空聊天记录"));
}

void DskTeamCardView::openProfile()
{
    if (!state_ || !state_->actions().openProfile)
        return;
    // Both the handler and the window are taken while the card still exists. The window is held
    // weakly and tested afterwards, as it might not outlive the dismissal.
    auto open = state_->actions().openProfile;
    // The card goes first: the page opens over the window, not under a card dialog.
    const QPointer<QWidget> window(this->window());
    dskDismissCard(this, onClose_);
    if (window)
        open(window);
}

void DskTeamCardView::message()
{
    if (!state_)
        return;
    // The card closes even when there is no message handler, so the test comes after the
    // dismissal.
    auto send = state_->actions().message;
    dskDismissCard(this, onClose_);
    if (send)
        send();
}

QWidget *dskTeamCardPane(DskTeamCardState *state, std::function<void()> onClose)
{
    // The callback is copied here and moved only two lines below; moving it first would leave the
    // view's back button with an empty one.
    auto *view = new DskTeamCardView(state, onClose);
    view->setObjectName(QStringLiteral("dsk-team-card"));
    view->setOnEscape(std::move(onClose));
    return view;
}

QCoro::Task<void> showDskTeamCard(QWidget *anchor, DskTeamCardActions actions)
{
    // headerFaces() falls back to these faces when the snapshot has no members, so clearing them
    // leaves such a dialog with none.
    actions.faces.clear();
    auto *state = new DskTeamCardState;
    // The state is filled before the view is built, because the view's constructor already renders
    // it. Making the view its parent afterwards ties their lifetimes, so closing the dialog does
    // not leak the state.
    state->present(std::move(actions));
    auto *view = new DskTeamCardView(state, {});
    state->setParent(view);
    auto shown = showDskCardOverlay(anchor, view, QStringLiteral("dsk-team-card"));
    co_await shown;
}

} // namespace orvane
