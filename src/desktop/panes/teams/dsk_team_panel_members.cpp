/*
 * Builds the member part of the team panel: a heading, with a notice when the team has nobody, and
 * one clickable row per member that the state wants shown. The rows are filled from the state as
 * it is at that moment and have no live link to it, so a change appears only when they are built
 * again. Input goes back to the state: a click on a row picks the member, and the button at its
 * end opens a menu whose entry is passed on as a choice. The callbacks hold guarded pointers and
 * do nothing once the state is gone.
 */
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/controls/dsk_plain_tip.h"
#include "desktop/panes/cards/dsk_person_card_parts.h"
#include "desktop/panes/teams/dsk_team_panel_parts.h"
#include "desktop/panes/teams/dsk_team_panel_state.h"
#include "desktop/panes/teams/dsk_team_snapshot.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// In pixels. A longer name is cut with an ellipsis in the row and stays whole in its tooltip.
constexpr int kDskTeamMemberNameWidth = 170;

// The boxed role of an owner or a manager.
class DskTeamRoleTag final : public QWidget
{
public:
    // The size is fixed here from the measured text, with 5 px of room on each side: a label 30 px
    // wide gives a tag of 40 by 16. The font has to be set before the measuring, and paintEvent()
    // must use the same one or the text no longer fits its box.
    DskTeamRoleTag(const QString &label, const QString &key) : label_(label)
    {
        setObjectName(key);
        setAccessibleName(label);
        font_.setFamilies(ovixFontFamilies());
        font_.setPixelSize(10);
        setFixedSize(QFontMetrics(font_).horizontalAdvance(label_) + 10, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = dskTeamPanelPalette().accentText;
        painter.setPen(colour);
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1 px outline on pixel centres, which keeps it crisp and
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setFont(font_);
        painter.drawText(rect(), Qt::AlignCenter, label_);
    }

private:
    QString label_;
    QFont font_;
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a choice is added. A value without a case gives an empty label.
QString dskTeamMemberChoiceLabel(DskTeamMemberChoice choice)
{
    switch (choice) {
    case DskTeamMemberChoice::managerOn:
        return QStringLiteral("设为管理员");
    case DskTeamMemberChoice::managerOff:
        return QStringLiteral("取消管理员");
    case DskTeamMemberChoice::remove:
        return QStringLiteral("移出群");
    case DskTeamMemberChoice::mute:
        return QStringLiteral("禁言");
    case DskTeamMemberChoice::unmute:
        return QStringLiteral("解除禁言");
    }
    return {};
}

// Both directions of a toggle share one key, so the entry keeps its object name whichever way it
// switches. For the accid "u7", mute and unmute both give "dsk-team-member-mute-u7".
QString dskTeamMemberChoiceKey(DskTeamMemberChoice choice, const QString &accid)
{
    switch (choice) {
    case DskTeamMemberChoice::managerOn:
    case DskTeamMemberChoice::managerOff:
        return QStringLiteral("dsk-team-member-manager-") + accid;
    case DskTeamMemberChoice::remove:
        return QStringLiteral("dsk-team-member-remove-") + accid;
    case DskTeamMemberChoice::mute:
    case DskTeamMemberChoice::unmute:
        return QStringLiteral("dsk-team-member-mute-") + accid;
    }
    return {};
}

// The member's menu under its button; the items stay usable while an action runs (the
// action runner drops a second one).
void dskTeamOpenMemberMenu(QPointer<DskTeamPanelState> state, const DskPerson &member, QWidget *anchor)
{
    if (!state)
        return;
    auto *menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("dsk-team-member-menu-popup"));
    // The menu deletes itself once it is closed. The anchor, as its parent, takes it along if the
    // anchor is destroyed first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background: #2A2A2A; color: #DFDFDF; padding: 4px 0; }"
                                       "QMenu::item { min-height: 48px; padding: 0 20px; }"
                                       "QMenu::item:selected { background: #3A3A3A; }"));
    // The state is asked now and not when the row was built, so the entries follow its present
    // answer. The member passed in is still the copy the row was built with.
    for (const DskTeamMemberChoice choice : state->memberMenu(member)) {
        QAction *item = menu->addAction(dskTeamMemberChoiceLabel(choice));
        item->setObjectName(dskTeamMemberChoiceKey(choice, member.accid));
        // The state can go away while the menu is open, so it is checked again when an entry is
        // chosen.
        QObject::connect(item, &QAction::triggered, menu, [state, member, choice] {
            if (state)
                state->chooseMember(member, choice);
        });
    }
    // popup() returns at once, without the nested event loop of exec(), so the choice arrives
    // later through the connections above. The menu opens at the mouse pointer; the anchor only
    // owns it.
    menu->popup(QCursor::pos());
}

QWidget *dskTeamMemberRow(DskTeamPanelState &state, const DskPerson &member, QWidget *anchor)
{
    const SkinPalette &palette = dskTeamPanelPalette();
    QPointer<DskTeamPanelState> guard(&state);
    // The member is captured by value, so the click does not depend on the list the row was made
    // from.
    auto *row = new DskTeamPanelTap(QStringLiteral("dsk-team-member-") + member.accid, [guard, member] {
        if (guard)
            guard->pickMember(member);
    });
    row->setAccessibleName(member.name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 0, 6);
    line->setSpacing(10);
    auto *face = new DskCardFace(member.name, member.accid, 32);
    face->setObjectName(QStringLiteral("dsk-team-member-avatar-") + member.accid);
    face->setPictureUrl(member.avatarUrl);
    line->addWidget(face);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // The label is created empty because the cut needs the metrics of the font that
    // dskTeamPanelLabel() gives it.
    QLabel *name = dskTeamPanelLabel(QString(), QString(), 13, palette.textPrimary);
    name->setText(QFontMetrics(name->font()).elidedText(member.name, Qt::ElideRight, kDskTeamMemberNameWidth));
    name->setToolTip(dskPlainTip(member.name));
    lines->addWidget(name);
    auto *tags = new QHBoxLayout;
    tags->setSpacing(6);
    // Plain members get grey text. Any other role gets the boxed tag, with its wording from
    // dskTeamRoleLabel().
    const QString role = dskTeamRoleOf(member);
    if (role == QLatin1String("member")) {
        tags->addWidget(dskTeamPanelLabel(QStringLiteral("成员"), QString(), 11, palette.textHint));
    } else {
        tags->addWidget(new DskTeamRoleTag(dskTeamRoleLabel(role), QStringLiteral("dsk-team-role-tag-") + member.accid));
    }
    if (member.chatBanned) {
        tags->addWidget(dskTeamPanelLabel(QStringLiteral("已禁言"), QStringLiteral("dsk-team-member-muted-") + member.accid,
                                          11, palette.danger));
    }
    tags->addStretch(1);
    lines->addLayout(tags);
    line->addLayout(lines, 1);
    // No button is added when the state offers nothing to do with this member, so an empty menu is
    // not built into the row.
    if (!state.memberMenu(member).isEmpty()) {
        // The anchor becomes the parent of the menu, so it needs its own guard beside the one for
        // the state.
        QPointer<QWidget> holder(anchor);
        line->addWidget(new DskTeamPanelIcon(DskGlyph::kMore, QStringLiteral("成员管理"),
                                             QStringLiteral("dsk-team-member-menu-") + member.accid,
                                             [guard, member, holder] {
                                                 if (holder)
                                                     dskTeamOpenMemberMenu(guard, member, holder);
                                             }));
    }
    return row;
}

} // namespace

QWidget *dskTeamMembersHead(DskTeamPanelState &state)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(dskTeamPanelHeading(QStringLiteral("成员")));
    // The test looks at the whole team and not at shownMembers(), so rows hidden by the state do
    // not bring up this notice. A missing team counts as one without members.
    if (!state.team() || state.team()->members.isEmpty()) {
        column->addWidget(dskTeamPanelLabel(QStringLiteral("暂无成员"), QStringLiteral("dsk-team-members-empty"), 13,
                                            dskTeamPanelPalette().textHint));
    }
    return section;
}

// The rows keep the order of shownMembers(). When that is empty, the container is still returned
// under its key, without rows.
QWidget *dskTeamMemberRows(DskTeamPanelState &state, QWidget *anchor)
{
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("dsk-team-members"));
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const DskPerson &member : state.shownMembers())
        column->addWidget(dskTeamMemberRow(state, member, anchor));
    return rows;
}

} // namespace orvane
