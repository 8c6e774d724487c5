/*
 * Shows a team's announcement, lets those who may edit change it, and opens the text pages for
 * callers. edit() pushes the editor and records its answer in text_ and changed_; close() hands
 * changed_ to whoever awaits the page. The guard set in showEvent() sends a back action through
 * close(), so the flag is not lost. openTeamTextPage() reduces the answer of either page to one
 * bool.
 */
#include "teams/admin/notice/team_announcement_detail_page.h"

#include "friends/friend_page_kit.h"
#include "teams/admin/notice/team_announcement_edit_page.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

// text_ is read from inputs_, not from the parameter, which has been moved from by then. This
// needs inputs_ to stay declared before text_.
TeamAnnouncementDetailPage::TeamAnnouncementDetailPage(TeamAnnouncementDetailInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), inputs_(std::move(inputs)), text_(inputs_.text)
{
    setObjectName(QStringLiteral("teamAnnouncementDetailPage"));
    const OvixTheme &theme = inputs_.screens.theme;
    auto *bar = new FriendPageBar(theme, QStringLiteral("群公告"), QStringLiteral("teamAnnouncement-title"));
    if (inputs_.mayEdit) {
        OvixButton *edit = friendTextButton(theme, QStringLiteral("编辑"), QStringLiteral("teamAnnouncementEdit"));
        edit->setAction([this] { this->edit(); });
        bar->setTrailing(edit);
    }
    setAppBar(bar);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    body_ = friendLabel(theme, text_, 15, theme.colours().textPrimary, QStringLiteral("teamAnnouncementText"));
    body_->setWordWrap(true);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(body_);
    column->addStretch(1);
    scroll->setWidget(content);
    setBody(scroll);
}

TeamAnnouncementDetailPage::~TeamAnnouncementDetailPage()
{
    // The route can outlive the page, so the guard is taken off it; guarded_ is null if the route
    // went first or no guard was set.
    if (guarded_)
        guarded_->removePopGuard(guardId_);
}

void TeamAnnouncementDetailPage::showEvent(QShowEvent *event)
{
    OvixScaffold::showEvent(event);
    PageRoute *route = PageRoute::of(this);
    // The page can be shown more than once: the same route keeps its one guard, and a new route
    // gets a guard after the old one is removed.
    if (!route || route == guarded_.data())
        return;
    if (guarded_)
        guarded_->removePopGuard(guardId_);
    guarded_ = route;
    // Back never pops the route by itself: it leaves through close(), with the changed flag.
    QPointer<TeamAnnouncementDetailPage> self(this);
    guardId_ = route->addPopGuard([self] {
        if (!self)
            return true;
        // The close is queued so that it runs after the guard has returned its answer, not while
        // the route is still asking. The page may be gone by then, hence the second test of self.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->close();
            },
            Qt::QueuedConnection);
        return false;
    });
}

void TeamAnnouncementDetailPage::close()
{
    // Two back actions can queue two closes; the second ends here.
    if (closing_)
        return;
    closing_ = true;
    closeFriendPage(this, changed_);
}

QCoro::Task<void> TeamAnnouncementDetailPage::edit()
{
    if (!inputs_.mayEdit || closing_)
        co_return;
    QPointer<TeamAnnouncementDetailPage> self(this);
    TeamTextEditInputs editing;
    editing.screens = inputs_.screens;
    editing.teamId = inputs_.teamId;
    editing.text = text_;
    editing.sensitive = inputs_.sensitive;
    auto *page = new TeamAnnouncementEditPage(std::move(editing));
    const QVariant result =
        co_await pushFriendPage(inputs_.screens, this, page, QStringLiteral("teamAnnouncementEdit"));
    // An invalid result means that nothing was saved, so the text and the flag stay. A blank but
    // valid one is a saved, cleared announcement and is handled below.
    if (!self || !result.isValid() || self->closing_)
        co_return;
    const QString saved = result.toString();
    if (saved.trimmed().isEmpty()) {
        // Cleared: there is nothing left to show.
        self->changed_ = true;
        self->close();
        co_return;
    }
    self->text_ = saved;
    self->changed_ = true;
    self->body_->setText(saved);
}

QCoro::Task<bool> openTeamTextPage(FriendScreens screens, QWidget *from, TeamTextPageOpening opening)
{
    if (opening.kind == TeamTextPageKind::AnnouncementDetail) {
        TeamAnnouncementDetailInputs inputs;
        inputs.screens = screens;
        inputs.teamId = opening.teamId;
        inputs.text = opening.text;
        inputs.mayEdit = opening.staff;
        const QVariant result = co_await pushFriendPage(screens, from, new TeamAnnouncementDetailPage(std::move(inputs)),
                                                        QStringLiteral("teamAnnouncement"));
        co_return result.toBool();
    }
    TeamTextEditInputs inputs;
    inputs.screens = screens;
    inputs.teamId = opening.teamId;
    inputs.text = opening.text;
    inputs.introduction = opening.kind == TeamTextPageKind::IntroEdit;
    const QString name = inputs.introduction ? QStringLiteral("teamIntroEdit") : QStringLiteral("teamAnnouncementEdit");
    auto *page = new TeamAnnouncementEditPage(std::move(inputs));
    const QVariant result = co_await pushFriendPage(screens, from, page, name);
    // The editor answers with the saved text, not a flag, so validity is what counts. toBool()
    // would give false for an empty string and report a cleared text as unchanged.
    co_return result.isValid();
}

std::function<QCoro::Task<bool>(QWidget *from, TeamTextPageOpening opening)> teamTextPageOpener(FriendScreens screens)
{
    // Not a coroutine lambda: its captures would dangle while the page is open.
    return [screens](QWidget *from, TeamTextPageOpening opening) {
        // openTeamTextPage() takes screens and opening by value, so its coroutine frame owns them
        // even if this function object is destroyed first.
        return openTeamTextPage(screens, from, std::move(opening));
    };
}

} // namespace orvane
