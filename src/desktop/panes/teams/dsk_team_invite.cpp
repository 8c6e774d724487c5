/*
 * Builds the invite dialog and turns its closing value into an optional list of ids. A tick goes
 * through DskTeamInviteList::toggled, which updates chosen_ and then runs the change callback, and
 * that callback gives the confirm button an action or takes it away. Confirming pops the sheet
 * with the ids in a QVariant, which dskTeamInviteClosed unwraps. The button closures reach the
 * sheet and the list through QPointer, so a click that comes after either is gone does nothing.
 */
#include "desktop/panes/teams/dsk_team_invite.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/controls/dsk_plain_tip.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>

namespace orvane {

DskTeamInviteList::DskTeamInviteList(const OvixTheme &theme, const QList<DskPerson> &candidates, QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(kWidth);
    setPalette(theme.qtPalette());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (candidates.isEmpty()) {
        auto *empty = new QLabel(kEmptyText, this);
        empty->setObjectName(QStringLiteral("dsk-team-invite-empty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setFont(theme.font(OvixTextRole::bodyMedium));
        QPalette grey = empty->palette();
        grey.setColor(QPalette::WindowText, theme.colours().textHint);
        empty->setPalette(grey);
        column->addWidget(empty);
        // boxes_ stays empty on this path, so hasCandidates() is false, nothing can be ticked and
        // the confirm button never gets an action.
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget(scroll);
    // The tick boxes stand out from the dark card on the palette's neutral fill.
    QPalette boxes = theme.qtPalette();
    boxes.setColor(QPalette::Base, theme.colours().neutralFill);
    rows->setPalette(boxes);
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(2);
    const QFont font = theme.font(OvixTextRole::bodyMedium);
    const QFontMetrics metrics(font);
    for (const DskPerson &candidate : candidates) {
        // Names come from outside: a check box shows its text as plain text, cut to one line.
        auto *box = new QCheckBox(metrics.elidedText(candidate.name, Qt::ElideRight, kWidth - 40), rows);
        box->setObjectName(QStringLiteral("dsk-team-invite-friend-") + candidate.accid);
        // The visible text may be cut, so the full name is kept for screen readers here and for
        // the tooltip below.
        box->setAccessibleName(candidate.name);
        box->setToolTip(dskPlainTip(candidate.name));
        box->setFont(font);
        // The closure needs its own copy of the id: the caller's list may be gone by the time the
        // box is ticked.
        const QString accid = candidate.accid;
        connect(box, &QCheckBox::toggled, this, [this, accid](bool on) { toggled(accid, on); });
        rowColumn->addWidget(box);
        boxes_.append(box);
    }
    // Takes up spare height, so that a few rows stay packed at the top.
    rowColumn->addStretch(1);
    scroll->setWidget(rows);
    scroll->setMaximumHeight(kListMaxHeight);
    // The area is as tall as its rows up to the cap: rows needing 90 px give a minimum of 90, rows
    // needing 600 give 320 and scroll.
    scroll->setMinimumHeight(std::min(kListMaxHeight, rows->sizeHint().height()));
    column->addWidget(scroll);
}

void DskTeamInviteList::toggled(const QString &accid, bool on)
{
    // Removing first keeps an id in the list at most once. Ticking a, then b, then a off and on
    // again gives b, a.
    chosen_.removeAll(accid);
    if (on)
        chosen_.append(accid);
    // Runs after chosen_ is updated, since the callback reads chosen() to decide on the button.
    if (onChange_)
        onChange_();
}

namespace {

TwinShowerSpec dskTeamInviteSpec(const OvixTheme &theme, const QList<DskPerson> &candidates, TwinShowerRoute &route)
{
    TwinShowerSpec spec;
    spec.title = kDskTeamInviteTitle;
    auto *list = new DskTeamInviteList(theme, candidates);
    spec.content = list;
    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    cancel->setKey(QStringLiteral("dsk-team-invite-cancel"));
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *confirm = new OvixButton(theme, QStringLiteral("邀请"), OvixButtonLook{OvixButtonVariant::text});
    confirm->setKey(QStringLiteral("dsk-team-invite-confirm"));
    QPointer<DskTeamInviteList> held(list);
    const auto refresh = [sheet, held, confirm] {
        if (!held || held->chosen().isEmpty()) {
            confirm->setAction({});
            return;
        }
        confirm->setAction([sheet, held] {
            // The ids are read at the click, not when the action was set.
            if (sheet && held)
                sheet->pop(QVariant(held->chosen()));
        });
    };
    list->setOnChange(refresh);
    // Nothing has been toggled yet, so this first run is made by hand; it leaves the button
    // without an action.
    refresh();
    spec.actions = {cancel, confirm};
    return spec;
}

QCoro::Task<std::optional<QStringList>> dskTeamInviteClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    // Only an invalid variant means that no choice was made; a valid one is returned as the list
    // it holds.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toStringList();
}

} // namespace

QCoro::Task<std::optional<QStringList>> showDskTeamInvite(QWidget *anchor, QList<DskPerson> candidates)
{
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    const OvixTheme theme = ovixDarkTheme();
    // The closure holds copies of the theme and the candidates, so it does not depend on this
    // function's locals when the sheet runs it.
    TwinShower::Builder builder = [theme, candidates](TwinShowerRoute &route) {
        return dskTeamInviteSpec(theme, candidates, route);
    };
    return dskTeamInviteClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
