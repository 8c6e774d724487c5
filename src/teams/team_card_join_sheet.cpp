/*
 * Builds the join sheet's widgets once and then keeps the changing ones in step with a
 * TeamCardJoinState it creates. Avatar, name and member count are filled from the lookup at
 * construction; introduction, status line and button are refreshed by render whenever the state
 * signals a change. A tap on the button goes to the state's apply, and the text of a failure comes
 * back through its snack signal. showTeamCardJoin puts the sheet into a TwinShower route and waits
 * there until that is over.
 */
#include "teams/team_card_join_sheet.h"

#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/team_share_avatar.h"
#include "ui/kit/twin_shower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

TeamCardJoinSheet::TeamCardJoinSheet(const FriendScreens &screens, TeamLookup lookup, TeamApplyOnCloud applyOnCloud,
                                     QWidget *parent)
    : QWidget(parent), theme_(screens.theme)
{
    setObjectName(QStringLiteral("teamCardJoinBody"));
    const SkinPalette &colours = theme_.colours();
    avatars_ = new TeamShareAvatars(screens.client, screens.session, this);
    // The lookup is moved into the state, so the parameter must not be read after this line. The
    // reference taken next points at the state's own copy and stays good as long as the state
    // lives.
    state_ = new TeamCardJoinState(screens.client, screens.session, std::move(lookup), std::move(applyOnCloud), this);
    const TeamLookup &team = state_->lookup();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    // The picture lookup may be called long after construction, so it holds a guarded pointer:
    // once the faces object is gone it answers with no picture.
    QPointer<FriendFaces> faces = screens.faces;
    TeamShareAvatars::PictureLookup pictures = [faces](const QString &url) -> std::optional<QPixmap> {
        return faces ? faces->picture(url) : std::nullopt;
    };
    // An icon made only of spaces trims to empty and counts as no icon.
    const QString icon = team.icon.trimmed();
    auto *avatar = new TeamShareAvatar(*avatars_, team.teamId, state_->displayName(),
                                       icon.isEmpty() ? std::nullopt : std::optional<QString>(icon), theme_,
                                       std::move(pictures));
    // With the avatar as the connection's context, Qt drops the connection when the avatar is
    // destroyed, so the captured pointer is not used after that.
    if (faces)
        connect(faces, &FriendFaces::arrived, avatar, [avatar] { avatar->update(); });
    head->addWidget(avatar, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *name = friendLabel(theme_, state_->displayName(), 16, colours.textPrimary, QStringLiteral("teamCardJoinName"));
    name->setWordWrap(true);
    // At most two lines: a longer name is cut where the second line ends.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2);
    names->addWidget(name);
    names->addWidget(friendLabel(theme_, state_->memberLine(), 12, colours.textSecondary,
                                 QStringLiteral("teamCardJoinCount")));
    head->addLayout(names, 1);
    column->addLayout(head);

    intro_ = friendLabel(theme_, QString(), 13, colours.textSecondary, QStringLiteral("teamCardJoinIntro"));
    intro_->setWordWrap(true);
    // Three lines at most: with a line spacing of 18 the label may grow to 54 and no further. It
    // stays hidden until render has an introduction to put in.
    intro_->setMaximumHeight(intro_->fontMetrics().lineSpacing() * 3);
    intro_->hide();
    column->addWidget(intro_);
    status_ = friendLabel(theme_, QString(), 12, colours.textSecondary, QStringLiteral("teamCardJoinStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    join_ = new OvixButton(theme_, QStringLiteral("加入群聊"));
    join_->setKey(QStringLiteral("teamCardJoinConfirm"));
    column->addWidget(join_, 0, Qt::AlignLeft);
    // Once the button goes, the sheet keeps its height: the room stays below the status.
    column->addStretch(1);

    // Both signals are connected before the state is asked to do anything, so a change sent while
    // loadIntro is still in its first step is not missed.
    connect(state_, &TeamCardJoinState::changed, this, [this] { render(); });
    connect(state_, &TeamCardJoinState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, theme_); });
    // Fills the status line and sets up the button at once, without waiting for the introduction.
    // The read that follows is started and not awaited; its outcome shows through changed.
    render();
    state_->loadIntro();
}

void TeamCardJoinSheet::render()
{
    // The introduction is only ever shown here, not hidden again, since the label begins hidden
    // and an absent introduction leaves it that way.
    if (const std::optional<QString> &intro = state_->intro()) {
        intro_->setText(*intro);
        intro_->show();
    }
    status_->setText(state_->status());
    join_->setVisible(state_->canApply());
    const QString label = state_->submitting() ? QStringLiteral("提交中") : QStringLiteral("加入群聊");
    join_->setText(label);
    join_->setAccessibleName(label);
    // While an application is under way the button has no action, so a second tap cannot start
    // another one. The render after submitting ends puts the action back, which matters when the
    // attempt failed and the button is still visible.
    if (state_->submitting())
        join_->setAction(nullptr);
    else
        join_->setAction([this] { state_->apply(); });
}

QCoro::Task<void> showTeamCardJoin(QWidget *anchor, FriendScreens screens, TeamLookup lookup,
                                   TeamApplyOnCloud applyOnCloud)
{
    // Without an anchor there is no window to show over, so the task completes at once.
    if (!anchor)
        co_return;
    // A separate copy is needed because screens is moved into the builder within the same call
    // that takes the theme.
    const OvixTheme theme = screens.theme;
    co_await TwinShower::show(anchor, theme,
                              [screens = std::move(screens), lookup = std::move(lookup),
                               applyOnCloud = std::move(applyOnCloud)](TwinShowerRoute &route) {
                                  route.setObjectName(QStringLiteral("teamCardJoin"));
                                  TwinShowerSpec spec;
                                  spec.title = QStringLiteral("群聊");
                                  spec.showClose = true;
                                  // The captures are const inside this lambda, so the sheet
                                  // receives copies and the builder keeps its own values.
                                  spec.content = new TeamCardJoinSheet(screens, lookup, applyOnCloud);
                                  return spec;
                              });
}

} // namespace orvane
