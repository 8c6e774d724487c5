/*
 * Connects the picker's state with its widgets and with whoever opened the page. Search text and
 * retries go into TeamPickerState; its changed signal leads to render, which shows exactly one of
 * the loading, failed, empty and list views. A tap travels as a team id, is resolved against the
 * loaded teams and closes the page with that team as its result. pushTeamPicker opens the page,
 * waits for the result and turns it back into an optional team.
 */
#include "teams/team_picker_page.h"

#include "teams/team_picker_list.h"
#include "ui/kit/ovix_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace orvane {

TeamPickerPage::TeamPickerPage(TeamPickerArgs args, OvixTheme theme, QPointer<FriendFaces> faces, QWidget *parent)
    : OvixScaffold(theme, parent), theme_(std::move(theme)), faces_(std::move(faces))
{
    setObjectName(QStringLiteral("teamPickerPage"));
    state_ = new TeamPickerState(std::move(args), this);
    setAppBar(new FriendPageBar(theme_, state_->args().title, QStringLiteral("teamPicker-title")));

    body_ = friendSearchBody(theme_, QStringLiteral("teamPicker"), friendLoadingView(theme_));
    body_.retry->setAction([this] { state_->load(); });
    model_ = new TeamPickerModel(body_.list);
    body_.list->setModel(model_);
    body_.list->setItemDelegate(new TeamPickerDelegate(theme_, faces_, body_.list));
    // Holds because the delegate gives every row the same height; rows of differing heights would
    // be laid out wrongly with this on.
    body_.list->setUniformItemSizes(true);
    body_.list->setCursor(Qt::PointingHandCursor);
    setBody(body_.widget);

    connect(body_.list, &QListView::clicked, this, [this](const QModelIndex &index) {
        pickTeam(index.data(TeamPickerModel::TeamIdRole).toString());
    });
    connect(body_.search, &QLineEdit::textChanged, this, [this](const QString &text) { state_->setSearch(text); });
    repaintOnFaces(faces_, body_.list);
    // Connected before load, which signals changed before it first waits. The render in between
    // already shows the loading view, since a new state starts out as loading.
    connect(state_, &TeamPickerState::changed, this, [this] { render(); });
    render();
    state_->load();
}

TeamPickerPage::~TeamPickerPage() = default;

void TeamPickerPage::render()
{
    // Loading and failed leave the model's rows as they are, merely out of view; empty clears
    // them.
    switch (state_->body()) {
    case TeamPickerState::Body::loading:
        body_.showLoading();
        return;
    case TeamPickerState::Body::failed:
        body_.showFailed(state_->error().value_or(QString()));
        return;
    case TeamPickerState::Body::empty:
        body_.showEmpty(state_->emptyText());
        model_->setRows({});
        return;
    case TeamPickerState::Body::list:
        break;
    }
    // Runs on each change, so every edit of the search text rebuilds the rows from the teams that
    // still match.
    model_->setRows(teamPickRows(state_->shown(), state_->args().client.get()));
    body_.showList();
}

void TeamPickerPage::pickTeam(const QString &teamId)
{
    // The first accepted tap sets the flag, so the second click of a double click cannot close the
    // page twice. An id that is not among the loaded teams leaves the page open and ready for
    // another tap.
    if (closing_)
        return;
    if (const std::optional<JoinedTeamItem> team = state_->team(teamId)) {
        closing_ = true;
        closeFriendPage(this, QVariant::fromValue(*team));
    }
}

namespace {

QCoro::Task<std::optional<JoinedTeamItem>> pushTeamPicker(FriendScreens screens, QPointer<QWidget> from)
{
    if (!from)
        co_return std::nullopt;
    TeamPickerArgs args;
    args.client = screens.client;
    args.session = screens.session;
    args.title = QStringLiteral("选择群");
    auto *page = new TeamPickerPage(std::move(args), screens.theme, screens.faces);
    const QVariant result = co_await pushFriendPage(screens, from, page, QStringLiteral("teamPicker"));
    // Leaving the page without a pick yields a result that holds no team, which becomes an empty
    // optional.
    if (!result.canConvert<JoinedTeamItem>())
        co_return std::nullopt;
    co_return result.value<JoinedTeamItem>();
}

} // namespace

CardSharePickTeam pickTeamWith(FriendScreens screens)
{
    // The coroutine takes its arguments by value, so it keeps its own screens and a guarded
    // pointer to the widget, and does not depend on this lambda staying alive.
    return [screens = std::move(screens)](QWidget *from) { return pushTeamPicker(screens, QPointer<QWidget>(from)); };
}

} // namespace orvane
