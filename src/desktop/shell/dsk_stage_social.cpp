#include "notices/ops/ops_notice_ledger.h"
#include "ui/theme/app_colors.h"
#include "desktop/panes/contacts/dsk_contact_list.h"
#include "desktop/panes/moments/dsk_moments_pane.h"
#include "desktop/panes/social/dsk_social_body.h"
#include "desktop/panes/social/dsk_social_count.h"
#include "desktop/panes/social/dsk_social_rail.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/shell/dsk_pane.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_stage_panes.h"
#include "im/hidden/hidden_keys.h"
#include "social/moments_comment_badge.h"
#include "teams/news/team_news_badge.h"

#include <QPointer>

namespace orvane {
namespace {

// A live count that follows the process-wide team-news badge for as long as `owner` lives.
// A count that follows a process-wide badge from its current value on.
template <typename Badge>
DskLiveCount *dskFollowedCount(Badge &badge, int value, void (Badge::*changed)(int), QObject *owner)
{
    auto *count = new DskLiveCount(owner);
    count->setValue(value);
    QObject::connect(&badge, changed, count, &DskLiveCount::setValue);
    return count;
}

DskLiveCount *dskTeamNewsCount(QObject *owner)
{
    TeamNewsBadge &badge = TeamNewsBadge::instance();
    return dskFollowedCount(badge, badge.count(), &TeamNewsBadge::countChanged, owner);
}

// The social body's team rows: the thread board's team conversations, in the board's order.
QList<DskListEntry> dskStageSocialTeamRows(const DskDesktopShellState &state)
{
    const std::optional<DskThreadBoard> &threads = state.inputs().threads;
    return threads ? dskSocialTeamRows(threads->rows) : QList<DskListEntry>{};
}

// Shows the card of the team row with that key, looked up among the current team rows when
// the click comes; any other key does nothing.
std::function<void(const QString &)> dskStageSocialOpenTeam(DskDesktopShellState &state)
{
    QPointer<DskDesktopShellState> guard(&state);
    return [guard](const QString &key) {
        if (!guard)
            return;
        if (const std::optional<DskListEntry> row = dskSocialTeamRow(dskStageSocialTeamRows(*guard), key))
            guard->cards().presentStageTeam(*row);
    };
}

DskContactListInputs dskStageContactInputs(DskDesktopShellState &state)
{
    const DskContactBoard &board = *state.inputs().contacts;
    QPointer<DskShellCards> cards(&state.cards());
    DskContactListInputs inputs;
    inputs.people = board.people;
    inputs.pending = board.pendingRequests;
    inputs.loading = board.loading;
    inputs.emptyText = QStringLiteral("还没有联络人");
    inputs.onOpenNewFriends = board.onOpenFriendRequests;
    inputs.onOpen = [cards](const DskPerson &person) {
        if (cards)
            cards->presentStagePerson(person);
    };
    inputs.onMessage = [cards](const DskPerson &person) {
        if (cards)
            cards->messagePerson(person);
    };
    if (auto openTags = board.openContactTags) {
        inputs.onOpenContactTags = openTags;
    }
    if (auto openAddFriend = board.openAddFriend) {
        QPointer<DskDesktopShellState> guard(&state);
        inputs.onOpenAddFriend = [openAddFriend, guard](QWidget *from) {
            // A joined team opens on the shell: the pages over it go so that it shows.
            QPointer<QWidget> shell(from);
            DskAddFriendOpeners openers;
            openers.team = [guard, shell](const QString &teamId, const QString &name) {
                const std::optional<QString> key = hiddenConversationKeyForPeer(teamId, true);
                if (!key || !guard)
                    return;
                if (shell)
                    dskCloseFramedPagesAbove(shell);
                guard->list().openConversation(*key, name);
            };
            openAddFriend(from, std::move(openers));
        };
    }
    return inputs;
}

} // namespace

DskKeptPage dskSocialStage(DskDesktopShellState &state)
{
    const std::optional<QString> section = state.list().socialSection();
    const DskSocialBodyKind kind = dskSocialBodyKind(section);
    const DskDesktopShell &inputs = state.inputs();
    // A moments board or a notices page that comes later makes a new body: a kept one could
    // not take it in.
    QString key = QStringLiteral("social:") + section.value_or(QString());
    if (kind == DskSocialBodyKind::moments)
        key += inputs.moments ? QStringLiteral(":board") : QStringLiteral(":none");
    if (kind == DskSocialBodyKind::notices)
        key += inputs.notices ? QStringLiteral(":page") : QStringLiteral(":none");
    if (kind == DskSocialBodyKind::scan)
        key += inputs.scan ? QStringLiteral(":page") : QStringLiteral(":none");
    QPointer<DskDesktopShellState> guard(&state);
    auto build = [guard, section, kind]() -> QWidget * {
        if (!guard)
            return nullptr;
        const DskDesktopShell &now = guard->inputs();
        const SkinPalette &light = SkinPalette::snow();
        DskSocialBodyInputs body;
        body.entry = section;
        body.teamRows = dskStageSocialTeamRows(*guard);
        body.onOpenTeam = dskStageSocialOpenTeam(*guard);
        body.teamEntries = now.teamEntries;
        if (kind == DskSocialBodyKind::moments && now.moments)
            body.moments = new DskMomentsPane(light, DskMomentsScope::friends, *now.moments);
        if (kind == DskSocialBodyKind::notices && now.notices)
            body.notices = now.notices();
        if (kind == DskSocialBodyKind::scan && now.scan)
            body.scan = now.scan();
        DskLiveCount *news = nullptr;
        if (kind == DskSocialBodyKind::news) {
            news = dskTeamNewsCount(nullptr);
            body.news = news;
            body.onOpenNews = now.openTeamNews;
        }
        auto *made = new DskSocialBody(light, std::move(body));
        if (news)
            news->setParent(made);
        return made;
    };
    auto update = [guard](QWidget *page) {
        auto *body = dynamic_cast<DskSocialBody *>(page);
        if (!guard || !body)
            return;
        body->setTeamRows(dskStageSocialTeamRows(*guard));
        auto *moments = dynamic_cast<DskMomentsPane *>(body->moments());
        if (moments && guard->inputs().moments)
            moments->setInputs(DskMomentsScope::friends, *guard->inputs().moments);
    };
    return {key, build, update};
}

DskKeptPage dskContactsPaneList(DskDesktopShellState &state)
{
    if (!state.inputs().contacts)
        return {};
    QPointer<DskDesktopShellState> guard(&state);
    // Kept while the contacts pane stays in the column, so the list keeps its scroll position.
    return {QStringLiteral("contacts"),
            [guard]() -> QWidget * {
                if (!guard || !guard->inputs().contacts)
                    return nullptr;
                return new DskContactList(SkinPalette::snow(), dskStageContactInputs(*guard));
            },
            [guard](QWidget *page) {
                auto *list = dynamic_cast<DskContactList *>(page);
                if (guard && list && guard->inputs().contacts)
                    list->setInputs(dskStageContactInputs(*guard));
            }};
}

DskKeptPage dskSocialPaneList(DskDesktopShellState &state)
{
    QPointer<DskDesktopShellState> guard(&state);
    return {QStringLiteral("social-rail"),
            [guard]() -> QWidget * {
                if (!guard)
                    return nullptr;
                // The moments, news and notices rows follow the process-wide badges.
                MomentsCommentBadge &badge = MomentsCommentBadge::instance();
                DskLiveCount *moments =
                    dskFollowedCount(badge, badge.count(), &MomentsCommentBadge::countChanged, nullptr);
                OpsNoticeLedger &ledger = OpsNoticeLedger::instance();
                DskLiveCount *notices =
                    dskFollowedCount(ledger, ledger.unreadCount(), &OpsNoticeLedger::unreadCountChanged, nullptr);
                DskSocialCounts counts;
                counts.moments = moments;
                counts.notices = notices;
                DskLiveCount *news = dskTeamNewsCount(nullptr);
                counts.news = news;
                auto *rail = new DskSocialRail(
                    SkinPalette::snow(), guard->list().socialSection(),
                    [guard](const QString &id) {
                        if (guard)
                            guard->list().chooseSocialSection(id);
                    },
                    counts);
                moments->setParent(rail);
                news->setParent(rail);
                notices->setParent(rail);
                return rail;
            },
            [guard](QWidget *page) {
                if (auto *rail = dynamic_cast<DskSocialRail *>(page); rail && guard)
                    rail->setChosen(guard->list().socialSection());
            }};
}

} // namespace orvane
