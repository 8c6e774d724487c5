/*
 * Shows one team looked up by its number with a button to apply for it, and takes a scanned team
 * number as far as that page. The page holds no team data itself: its TeamLookupState child does
 * the loading and applying, and every changed signal runs render(), which picks one of three
 * stacked views and refills the labels. presentTeamQrJoin tests the scanned number locally, then
 * on the server, and pushes the page only when both pass. A malformed number or a failed lookup
 * goes through askTeamRescan instead, whose answer becomes the result for the caller.
 */
#include "teams/lookup/team_lookup_page.h"

#include "core/api/core_client.h"
#include "core/base/ovix_qr.h"
#include "core/transport/core_failures.h"
#include "friends/friend_attempt.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

TeamLookupPage::TeamLookupPage(TeamLookupInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), theme_(inputs.screens.theme)
{
    setObjectName(QStringLiteral("teamLookupPage"));
    const SkinPalette &colours = theme_.colours();
    // The inputs are moved away here, so whatever the page still needs comes from elsewhere:
    // theme_ was taken in the initialiser list, and the title is built by the state from its own
    // inputs.
    state_ = new TeamLookupState(std::move(inputs), this);
    setAppBar(new FriendPageBar(theme_, state_->title(), QStringLiteral("teamLookup-title")));

    auto *body = new QWidget;
    // The order of the addWidget calls counts: loading is index 0, the message 1 and the scroll
    // area 2, and render() selects the last one by number because the scroll area has no field.
    stack_ = new QStackedLayout(body);
    loading_ = friendLoadingView(theme_);
    stack_->addWidget(loading_);
    message_ = friendEmptyLine(theme_, QString(), QStringLiteral("teamLookupError"));
    message_->setWordWrap(true);
    stack_->addWidget(message_);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    content_ = new QWidget;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(10);
    name_ = friendLabel(theme_, QString(), 20, colours.textPrimary, QStringLiteral("teamLookupName"));
    QFont title = name_->font();
    title.setWeight(QFont::DemiBold);
    name_->setFont(title);
    name_->setWordWrap(true);
    column->addWidget(name_);
    mode_ = friendLabel(theme_, QString(), 14, colours.textSecondary, QStringLiteral("teamLookupJoinMode"));
    column->addWidget(mode_);
    status_ = friendLabel(theme_, QString(), 14, colours.textPrimary, QStringLiteral("teamLookupStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    pending_ = friendLabel(theme_, QStringLiteral("申请已提交，等待管理员审核"), 13, colours.textSecondary,
                           QStringLiteral("teamLookupPendingHint"));
    column->addWidget(pending_);
    column->addSpacing(12);
    apply_ = new OvixButton(theme_, QStringLiteral("申请加入"));
    apply_->setKey(QStringLiteral("teamLookupApply"));
    column->addWidget(apply_, 0, Qt::AlignLeft);
    column->addStretch(1);
    scroll->setWidget(content_);
    stack_->addWidget(scroll);
    setBody(body);

    // Connected before load() is called, since load() emits changed before its first wait and that
    // signal would otherwise be missed.
    connect(state_, &TeamLookupState::changed, this, [this] { render(); });
    connect(state_, &TeamLookupState::snack, this, [this](const QString &text) { showFriendSnack(this, text, theme_); });
    render();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the outcome arrives through changed.
    state_->load();
}

TeamLookupPage::~TeamLookupPage() = default;

// Safe to run any number of times, as it derives each visible part from the state alone. Loading
// wins over an error, and an error wins over a team that was read earlier.
void TeamLookupPage::render()
{
    if (state_->loading()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    const std::optional<TeamLookup> &lookup = state_->lookup();
    // A lookup that ends with neither an error nor a team also lands here and shows the fallback
    // text. A failed application does not, because it leaves error() untouched and is told through
    // snack.
    if (state_->error() || !lookup) {
        message_->setText(state_->error().value_or(QStringLiteral("没有这个群")));
        stack_->setCurrentWidget(message_);
        return;
    }
    stack_->setCurrentIndex(2);
    // A name made only of spaces counts as missing, so the team number stands in and the heading
    // is not left blank.
    name_->setText(lookup->name.trimmed().isEmpty() ? lookup->teamId : lookup->name.trimmed());
    mode_->setText(state_->joinModeLine());
    status_->setText(state_->statusText());
    pending_->setVisible(state_->showsPendingHint());
    apply_->setVisible(state_->canApply());
    const QString label = state_->submitting() ? QStringLiteral("提交中") : QStringLiteral("申请加入");
    apply_->setText(label);
    apply_->setAccessibleName(label);
    apply_->setEnabled(!state_->submitting());
    // The action is taken off while an application is under way and put back by the render() that
    // follows its end, so a failed one can be tried again.
    if (state_->submitting())
        apply_->setAction(nullptr);
    else
        apply_->setAction([this] { state_->apply(); });
}

namespace {

// Tells what went wrong with the scanned code and offers to scan again: true only for
// "重新扫描".
QCoro::Task<bool> askTeamRescan(QWidget *anchor, OvixTheme theme, QString message, QString key)
{
    // Answers false without a dialog, which the caller reads as no wish to scan again.
    if (!anchor)
        co_return false;
    const QVariant answer = co_await TwinShower::show(anchor, theme, [theme, message, key](TwinShowerRoute &route) {
        route.setObjectName(key);
        TwinShowerSpec spec;
        spec.showClose = true;
        QLabel *text = friendLabel(theme, message, 15, theme.colours().textPrimary, key + QStringLiteral("-text"));
        text->setWordWrap(true);
        spec.content = text;
        // The buttons hold the route weakly, so a click that comes after the route is destroyed
        // does nothing.
        QPointer<TwinShowerRoute> held(&route);
        OvixButton *close = friendTextButton(theme, QStringLiteral("关闭"), QStringLiteral("teamScan-close"));
        close->setAction([held] {
            if (held)
                TwinShower::popNearest(held, false);
        });
        auto *again = new OvixButton(theme, QStringLiteral("重新扫描"));
        again->setKey(QStringLiteral("teamScan-retry"));
        again->setAction([held] {
            if (held)
                TwinShower::popNearest(held, true);
        });
        spec.actions = {close, again};
        return spec;
    });
    // A dialog that ends without a value gives an invalid QVariant, which counts the same as "关闭".
    co_return answer.isValid() && answer.toBool();
}

} // namespace

QCoro::Task<bool> presentTeamQrJoin(QWidget *anchor, FriendScreens screens, QString rawTeamId,
                                    TeamApplyOnCloud applyOnCloud)
{
    // The anchor may be destroyed during the lookup, so it is watched from here on and tested
    // again after the wait.
    QPointer<QWidget> from(anchor);
    if (!from || !screens.client)
        co_return false;
    const QString teamId = rawTeamId.trimmed();
    // The local test comes first, so a code that holds no team number costs no request.
    if (!isOvixTeamId(teamId)) {
        co_return co_await askTeamRescan(from, screens.theme, QStringLiteral("没有识别到有效的群二维码"),
                                         QStringLiteral("teamScan-invalid"));
    }
    // A shared owner in the coroutine frame keeps the client alive until the answer arrives, and
    // the lambda below refers to these locals.
    const std::shared_ptr<CoreClient> client = screens.client;
    const QString token = screens.session.token;
    // Only whether the team exists matters here: the page reads it again for itself.
    auto found = co_await friendAttempt([&] { return client->lookupTeam(token, teamId); });
    // With the anchor gone there is nothing to show a dialog or page over, so even a failure is
    // dropped silently.
    if (!from)
        co_return false;
    // Only status 404 is worded as an unknown team. A failure that carries no status, such as a
    // lost connection, yields 0 and gets the general error text, yet both offer a new scan.
    if (found.failure) {
        const QString text = teamLookupFailureStatus(found.failure) == 404 ? QStringLiteral("没有找到这个群")
                                                                            : presentError(found.failure);
        co_return co_await askTeamRescan(from, screens.theme, text, QStringLiteral("teamScan-missing"));
    }
    TeamLookupInputs inputs;
    inputs.screens = screens;
    inputs.teamId = teamId;
    inputs.applyOnCloud = std::move(applyOnCloud);
    co_await pushFriendPage(screens, from, new TeamLookupPage(std::move(inputs)), QStringLiteral("teamLookup"));
    // Once the page has been shown the scan has served its purpose, so the caller is not asked to
    // scan again.
    co_return false;
}

} // namespace orvane
