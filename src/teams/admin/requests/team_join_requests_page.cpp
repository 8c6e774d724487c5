/*
 * Shows the requests to join a team as one of three stacked views: a loading view, a single
 * message line, or the list of rows. Data comes from a TeamJoinRequestsState child; each changed
 * signal makes render() pick the view and, for the list, build its rows anew from the current
 * requests. A press on a row's button calls decide() on the state, which signals changed when it
 * starts and again when it ends, so the page keeps no copy of the progress itself.
 */
#include "teams/admin/requests/team_join_requests_page.h"

#include "contacts/person_chain.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

TeamJoinRequestsPage::TeamJoinRequestsPage(TeamJoinRequestsInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), theme_(inputs.screens.theme)
{
    setObjectName(QStringLiteral("teamJoinRequestsPage"));
    state_ = new TeamJoinRequestsState(std::move(inputs), this);
    setAppBar(new FriendPageBar(theme_, QStringLiteral("入群申请"), QStringLiteral("joinRequests-title")));
    auto *body = new QWidget;
    stack_ = new QStackedLayout(body);
    loading_ = friendLoadingView(theme_);
    stack_->addWidget(loading_);
    message_ = friendEmptyLine(theme_, QString(), QStringLiteral("joinRequests-message"));
    message_->setWordWrap(true);
    message_->setContentsMargins(24, 0, 24, 0);
    stack_->addWidget(message_);
    list_ = new FriendListBody;
    stack_->addWidget(list_);
    setBody(body);
    // The signals are connected and the first view drawn before load() starts, because load()
    // emits changed before it first suspends.
    connect(state_, &TeamJoinRequestsState::changed, this, [this] { render(); });
    connect(state_, &TeamJoinRequestsState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, theme_); });
    render();
    state_->load();
}

void TeamJoinRequestsPage::render()
{
    if (state_->loading()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    // An error wins over the list: after a failed load the state may still hold earlier requests,
    // yet the error text is what shows. With no error and no requests, the same label says that
    // there are none.
    if (state_->error() || state_->requests().isEmpty()) {
        const QString text = state_->error().value_or(QStringLiteral("没有入群申请"));
        message_->setText(text);
        message_->setAccessibleName(text);
        stack_->setCurrentWidget(message_);
        return;
    }
    const SkinPalette &colours = theme_.colours();
    // One decision blocks the whole list: while busyId() is set, pending rows keep their buttons
    // but the buttons get no action.
    const bool idle = !state_->busyId();
    const QList<TeamJoinApplication> requests = state_->requests();
    list_->refill([&](QVBoxLayout *column) {
        for (const TeamJoinApplication &request : requests) {
            const QString id = QString::number(request.id);
            // The request's id ends the object names, so request 42 gives "joinRequest-42" and
            // "joinAccept-42", and names stay distinct between rows.
            auto *row = new FriendTapRow(theme_, QStringLiteral("joinRequest-") + id, 64);
            row->line()->setContentsMargins(16, 8, 8, 8);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            QLabel *title = friendLabel(theme_, personChainName(request.applicantAccid), 15, colours.textPrimary,
                                        QStringLiteral("joinRequestName-") + id);
            QLabel *subtitle = friendLabel(theme_, teamJoinSubtitle(request), 13, colours.textSecondary,
                                           QStringLiteral("joinRequestStatus-") + id);
            subtitle->setMinimumWidth(0);
            texts->addWidget(title);
            texts->addWidget(subtitle);
            row->line()->addLayout(texts, 1);
            if (TeamJoinRequestsState::decidable(request)) {
                for (const auto &[label, action, key, colour] :
                     {std::tuple{QStringLiteral("同意"), QStringLiteral("accept"), QStringLiteral("joinAccept-"),
                                 std::optional<QColor>()},
                      std::tuple{QStringLiteral("拒绝"), QStringLiteral("reject"), QStringLiteral("joinReject-"),
                                 std::optional<QColor>(colours.textSecondary)}}) {
                    OvixButton *button = friendTextButton(theme_, label, key + id, colour);
                    // The request and the action are captured by value, because the button
                    // outlives both this loop and the local list it runs over.
                    if (idle)
                        button->setAction([this, request, action = action] { state_->decide(request, action); });
                    row->line()->addWidget(button);
                }
            }
            column->addWidget(row);
        }
    });
    stack_->setCurrentWidget(list_);
}

} // namespace orvane
