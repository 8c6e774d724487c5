/*
 * Builds the overview, announcement, management and danger sections of the team panel. Each
 * function reads the state, returns a new widget without a parent, and leaves later changes to the
 * next build. Clicks go back to the state through guarded pointers, and the state does the work.
 * While it reports itself busy, the buttons that would start another action are built without one,
 * which greys them out.
 */
#include "ui/theme/app_colors.h"
#include "desktop/panes/cards/dsk_person_card_parts.h"
#include "desktop/panes/teams/dsk_team_panel_parts.h"
#include "desktop/panes/teams/dsk_team_panel_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Giving the section to the layout's constructor installs the layout on it, so the section owns
// the column and the widgets added to it.
QVBoxLayout *dskTeamSectionColumn(QWidget *section, int spacing = 8)
{
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Without an error nothing is added, not even a gap. An error that holds an empty string still
// adds its label.
void dskTeamAddError(QVBoxLayout *column, const std::optional<QString> &error, const QString &key)
{
    if (!error)
        return;
    QLabel *label = dskTeamPanelLabel(*error, key, 12, dskTeamPanelPalette().danger);
    label->setWordWrap(true);
    column->addWidget(label);
}

} // namespace

// Call this only while the state has a team: the picture and the id are read from it directly.
QWidget *dskTeamOverview(DskTeamPanelState &state)
{
    const SkinPalette &palette = dskTeamPanelPalette();
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("dsk-team-overview"));
    auto *line = new QHBoxLayout(section);
    line->setContentsMargins(0, 8, 0, 0);
    line->setSpacing(12);
    const QString name = state.shownName();
    const QString image = state.team()->avatarUrl.trimmed();
    // A blank picture address becomes nullopt after the trimming, so spaces alone count as no
    // picture. The first character of the name goes along with it: "Alpha" gives "A".
    const TeamAvatarFace face{name.left(1), image.isEmpty() ? std::nullopt : std::optional<QString>(image)};
    line->addWidget(new DskCardFace(name, state.team()->teamId, 48, QList<TeamAvatarFace>{face}), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    QLabel *title = dskTeamPanelLabel(name, QStringLiteral("dsk-team-overview-name"), 15, palette.textPrimary, true);
    title->setWordWrap(true);
    lines->addWidget(title);
    const QString count = QStringLiteral("成员 ") + QString::number(state.shownCount()) + QStringLiteral(" 人");
    lines->addWidget(dskTeamPanelLabel(count, QStringLiteral("dsk-team-overview-count"), 12, palette.textSecondary));
    lines->addWidget(
        dskTeamPanelLabel(state.ownerLine(), QStringLiteral("dsk-team-overview-owner"), 12, palette.textSecondary));
    lines->addWidget(
        dskTeamPanelLabel(state.roleLine(), QStringLiteral("dsk-team-overview-role"), 12, palette.textSecondary));
    QLabel *mute = dskTeamPanelLabel(state.muteLine(), QStringLiteral("dsk-team-overview-mute"), 12, palette.textHint);
    mute->setWordWrap(true);
    lines->addWidget(mute);
    // The stretch gives the text column all the width that the picture leaves, and the wrapping
    // labels break their lines within it.
    line->addLayout(lines, 1);
    return section;
}

QWidget *dskTeamAnnouncement(DskTeamPanelState &state)
{
    const SkinPalette &palette = dskTeamPanelPalette();
    auto *section = new QWidget;
    QVBoxLayout *column = dskTeamSectionColumn(section, 6);
    QPointer<DskTeamPanelState> guard(&state);
    // Stays null when the state does not offer editing, and the heading then leaves its right end
    // empty.
    DskTeamPanelLink *edit = nullptr;
    if (state.showsAnnouncementEdit()) {
        // While the announcement is busy the button stays in place but gets an empty action, which
        // disables it. Spelling out std::function there also gives both arms of the conditional a
        // common type; an empty lambda would have a type of its own.
        edit = dskTeamPanelButton(QStringLiteral("编辑"), QStringLiteral("dsk-team-announcement-edit"),
                                  state.announcementBusy() ? std::function<void()>() : [guard] {
                                      if (guard)
                                          guard->editAnnouncement();
                                  });
    }
    column->addWidget(dskTeamPanelHeading(QStringLiteral("群公告"), edit));
    // A missing team and an empty announcement end up the same here: both show the placeholder in
    // the hint colour.
    const QString text = state.team() ? state.team()->announcement : QString();
    QLabel *body = dskTeamPanelLabel(text.isEmpty() ? QStringLiteral("暂无公告") : text,
                                     QStringLiteral("dsk-team-announcement"), 13,
                                     text.isEmpty() ? palette.textHint : palette.textPrimary);
    body->setWordWrap(true);
    column->addWidget(body);
    dskTeamAddError(column, state.announcementError(), QStringLiteral("dsk-team-announcement-error"));
    return section;
}

QWidget *dskTeamManagement(DskTeamPanelState &state)
{
    const SkinPalette &palette = dskTeamPanelPalette();
    auto *section = new QWidget;
    QVBoxLayout *column = dskTeamSectionColumn(section, 6);
    column->addWidget(dskTeamPanelHeading(QStringLiteral("管理")));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    QPointer<DskTeamPanelState> guard(&state);
    // Read once, so the buttons made through the helper below agree with each other for the life
    // of this section.
    const bool busy = state.actionBusy();
    // Turns a step on the state into a button's action. When busy it returns an empty function,
    // which disables the button; otherwise the step runs only if the state still exists at the
    // click. The parameter is generic because each lambda passed in has its own type.
    const auto action = [guard, busy](auto run) -> std::function<void()> {
        if (busy)
            return {};
        return [guard, run] {
            if (guard)
                run(*guard);
        };
    };
    // This button does not go through the helper, so it stays usable while an action runs. It
    // appears only for staff, and only when the inputs supply a callback for it.
    if (state.staff() && state.inputs().actions.onConsole) {
        // The callback is copied into the click handler, so the state is not needed then. What
        // must still exist is the section, which is handed to the callback.
        const QPointer<QWidget> from(section);
        buttons->addWidget(dskTeamPanelButton(QStringLiteral("群管理控制台"), QStringLiteral("dsk-team-console"),
                                              [from, open = state.inputs().actions.onConsole] {
                                                  if (from)
                                                      open(from);
                                              }));
    }
    if (state.staff()) {
        buttons->addWidget(dskTeamPanelButton(QStringLiteral("修改群名"), QStringLiteral("dsk-team-rename"),
                                              action([](DskTeamPanelState &s) { s.rename(); })));
        buttons->addWidget(dskTeamPanelButton(QStringLiteral("更换群头像"), QStringLiteral("dsk-team-avatar"),
                                              action([](DskTeamPanelState &s) { s.changeAvatar(); })));
    }
    // Without the right to invite, a line of text takes the button's place, so the row is not left
    // blank for someone who is not staff either.
    if (state.mayInvite()) {
        buttons->addWidget(dskTeamPanelButton(QStringLiteral("邀请好友入群"), QStringLiteral("dsk-team-invite"),
                                              action([](DskTeamPanelState &s) { s.invite(); })));
    } else {
        buttons->addWidget(dskTeamPanelLabel(QStringLiteral("群主已关闭成员邀请"),
                                             QStringLiteral("dsk-team-invite-closed"), 12, palette.textHint));
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The line sits below the buttons and comes from the state's one action error, whichever
    // action set it.
    dskTeamAddError(column, state.actionError(), QStringLiteral("dsk-team-action-error"));
    return section;
}

QWidget *dskTeamDangerZone(DskTeamPanelState &state)
{
    const SkinPalette &palette = dskTeamPanelPalette();
    auto *section = new QWidget;
    QVBoxLayout *column = dskTeamSectionColumn(section, 6);
    column->addWidget(dskTeamPanelHeading(QStringLiteral("危险操作")));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    QPointer<DskTeamPanelState> guard(&state);
    // The state decides which actions are offered and in what order; this loop only gives them
    // their wording and keys. With none offered, the heading stands alone.
    for (const DskTeamDanger which : state.dangers()) {
        QString label;
        QString key;
        // There is no default: a new enumerator needs a case here, or its button comes out with
        // neither label nor key.
        switch (which) {
        case DskTeamDanger::transfer:
            label = QStringLiteral("转让此群");
            key = QStringLiteral("dsk-team-transfer");
            break;
        case DskTeamDanger::dismiss:
            label = QStringLiteral("解散此群");
            key = QStringLiteral("dsk-team-dismiss");
            break;
        case DskTeamDanger::resign:
            label = QStringLiteral("卸任管理");
            key = QStringLiteral("dsk-team-resign");
            break;
        case DskTeamDanger::leave:
            label = QStringLiteral("退出群聊");
            key = QStringLiteral("dsk-team-leave");
            break;
        }
        // Left empty while an action is busy. The button then shows the hint colour instead of the
        // danger colour, since a disabled link ignores the colour it was given.
        std::function<void()> run;
        if (!state.actionBusy()) {
            // The kind of action is copied, because the loop variable is gone by the time of the
            // click.
            run = [guard, which] {
                if (guard)
                    guard->danger(which);
            };
        }
        buttons->addWidget(dskTeamPanelButton(label, key, std::move(run), palette.danger));
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    // No error line is added here; the state's action error is shown in the management section.
    return section;
}

} // namespace orvane
