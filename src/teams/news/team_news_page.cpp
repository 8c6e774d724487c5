/*
 * Shows the waiting join requests of the managed teams and, below them, the team history, as rows
 * built from a TeamNewsState. The constructor sets up a failure pane, an empty pane and the list,
 * connects the state's signals and then opens the state. A change signal goes through
 * scheduleRender() to render(), which picks the pane and refills the list from scratch, so the
 * rows keep nothing of their own and their buttons call back into the state. The failure dialog
 * runs beside this cycle: the state asks for it, showFailures() opens it and fillFailures()
 * rewrites its lines as failures change.
 */
#include "teams/news/team_news_page.h"

#include "contacts/person_chain.h"
#include "core/records/team_directory_faces.h"
#include "friends/friend_page_kit.h"
#include "im/teams/team_exit_rows.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/twin_shower.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Year-month-day hours:minutes in local time, zero-padded.
QString teamNewsWhen(Instant at)
{
    // The division turns microseconds into the milliseconds Qt expects: 90 000 000 becomes 90 000
    // ms, one and a half minutes after the epoch, which prints as 00:01 where local time is UTC.
    return QDateTime::fromMSecsSinceEpoch(at / 1000, Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The kind is part of the key, so two entries of one team whose kinds have different names get
// different object names.
QString teamNewsLineKey(const QString &prefix, const TeamHistoryEntry &entry)
{
    return prefix + teamExitKindName(entry.kind) + QLatin1Char('-') + entry.teamId;
}

// The face letter of a team: the first code unit of the trimmed name, "群" for none.
QString teamNewsLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("群") : trimmed.left(1);
}

QWidget *teamNewsDivider(const OvixTheme &theme)
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain child widget does not paint its background by itself; without this the line would
    // stay invisible whatever its palette says.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, theme.colours().divider);
    line->setPalette(colours);
    return line;
}

} // namespace

TeamNewsPage::TeamNewsPage(TeamNewsInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), theme_(inputs.screens.theme)
{
    setObjectName(QStringLiteral("teamNewsPage"));
    // inputs is moved from here. The base class and theme_ were initialised from it before, and
    // the lines below use theme_ only.
    state_ = new TeamNewsState(std::move(inputs), this);
    setAppBar(new FriendPageBar(theme_, QStringLiteral("新动态"), QStringLiteral("teamNews-title")));
    stack_ = new FriendPageStack(theme_);
    failed_ = new FriendFailedPane(theme_, theme_.colours().textSecondary, QStringLiteral("teamNewsError"),
                                   QStringLiteral("teamNewsRetry"), [this] { state_->load(); });
    stack_->addPane(failed_);
    empty_ = friendEmptyLine(theme_, QStringLiteral("没有可管理的群"), QStringLiteral("teamNewsEmpty"));
    stack_->addPane(empty_);
    QScrollArea *scroll = stack_->list()->scroll();
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });
    // A list too short to scroll still tells of a wheel turned over it.
    scroll->viewport()->installEventFilter(this);
    setBody(stack_);
    connect(state_, &TeamNewsState::changed, this, [this] { scheduleRender(); });
    connect(state_, &TeamNewsState::failureDialogWanted, this, [this] { showFailures(); });
    connect(state_, &TeamNewsState::failuresChanged, this, [this] { fillFailures(); });
    // Drawn once directly, so that a pane is chosen before the event loop runs. open() comes last,
    // after the connections, so that no signal it sends is missed.
    render();
    state_->open();
}

TeamNewsPage::~TeamNewsPage()
{
    // Done in the destructor's body, where state_, a child of the page, still exists: the handler
    // of the closed signal uses it, should pop() send that signal at once.
    if (failureDialog_)
        failureDialog_->pop();
}

TwinShowerRoute *TeamNewsPage::failureDialog() const
{
    return failureDialog_.data();
}

bool TeamNewsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel event is only noticed here and goes on to the base class, so the list still
    // scrolls. When the list fits its viewport the bar's value does not change, and this is the
    // one way the turn gets reported.
    if (event->type() == QEvent::Wheel && watched == stack_->list()->scroll()->viewport())
        scrolled();
    return OvixScaffold::eventFilter(watched, event);
}

void TeamNewsPage::scrolled()
{
    const QScrollBar *bar = stack_->list()->scroll()->verticalScrollBar();
    // The state gets the range as well as the position. A list 900 high in a viewport of 600 gives
    // a maximum of 300; one that fits gives 0 and 0.
    state_->historyScrolled(bar->maximum(), bar->value());
}

void TeamNewsPage::scheduleRender()
{
    // From the event loop, never inside the signal: the ledger also tells of changes while the
    // window around this page is being torn down (a session's end), when rebuilding the list
    // would touch widgets half gone.
    if (renderQueued_)
        return;
    // Further signals before the queued call runs add nothing, so a burst of changes costs one
    // rebuild.
    renderQueued_ = true;
    // With the page as context object Qt discards the queued call if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before rendering, so a change signalled during render() queues another pass and
        // is not lost.
        renderQueued_ = false;
        render();
    }, Qt::QueuedConnection);
}

void TeamNewsPage::render()
{
    // The text is set before the panes are switched, so the failure pane does not appear with the
    // message of an earlier failure.
    failed_->setText(state_->error().value_or(QString()));
    if (stack_->showLoadingOrFailure(state_->loading(), state_->error(), failed_))
        return;
    if (state_->empty()) {
        stack_->showPane(empty_);
        return;
    }
    // The order of the calls is the order on screen, requests above history. The stretch at the
    // end takes the spare height; without it a short list would be spread over the viewport.
    stack_->list()->refill([this](QVBoxLayout *column) {
        fillGroups(column);
        fillHistory(column);
        column->addStretch(1);
    });
    stack_->showList();
}

void TeamNewsPage::fillGroups(QVBoxLayout *column)
{
    const SkinPalette &colours = theme_.colours();
    for (const TeamNewsGroup &group : state_->groups()) {
        // The loader keeps managed teams that have nothing waiting; they get no header here, but
        // they are still part of groups().
        if (group.pending.isEmpty())
            continue;
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("teamNewsGroup-") + group.teamId);
        auto *headerColumn = new QVBoxLayout(header);
        headerColumn->setContentsMargins(16, 12, 16, 6);
        headerColumn->setSpacing(2);
        headerColumn->addWidget(friendLabel(theme_, group.name, 15, colours.textPrimary,
                                            QStringLiteral("teamNewsGroupName-") + group.teamId));
        headerColumn->addWidget(friendLabel(theme_, QString::number(group.pending.size()) + QStringLiteral(" 条待审批"),
                                            12, colours.textSecondary,
                                            QStringLiteral("teamNewsGroupCount-") + group.teamId));
        column->addWidget(header);
        for (const TeamJoinApplication &application : group.pending) {
            const QString id = QString::number(application.id);
            // The row draws the thin divider under itself.
            auto *row = new FriendTapRow(theme_, QStringLiteral("teamNewsRow-") + id, 64);
            row->line()->setContentsMargins(16, 8, 8, 8);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(friendLabel(theme_, personChainName(application.applicantAccid), 15, colours.textPrimary,
                                         QStringLiteral("teamNewsName-") + id));
            const QString message = application.message.trimmed();
            QLabel *note = friendLabel(theme_, message.isEmpty() ? QStringLiteral("待审批") : message, 13,
                                       colours.textSecondary, QStringLiteral("teamNewsMessage-") + id);
            note->setMinimumWidth(0);
            texts->addWidget(note);
            // The stretch gives the texts all the spare width, which keeps the buttons at the
            // row's right end.
            row->line()->addLayout(texts, 1);
            // With no action running both buttons are live. While "accept" runs for this
            // application its button is replaced by the spinner and the reject button is disabled,
            // so a second decision cannot be started from this row. Other applications are looked
            // up by their own id and stay usable.
            const std::optional<QString> busy = state_->busyAction(application.id);
            for (const auto &[label, action, key, colour] :
                 {std::tuple{QStringLiteral("拒绝"), QStringLiteral("reject"), QStringLiteral("teamNewsReject-"),
                             std::optional<QColor>(colours.textSecondary)},
                  std::tuple{QStringLiteral("通过"), QStringLiteral("accept"), QStringLiteral("teamNewsAccept-"),
                             std::optional<QColor>()}}) {
                if (busy == action) {
                    auto *spinner = new OvixLoading(colours, OvixLoadingSize::small);
                    spinner->setSideOverride(18);
                    spinner->setObjectName(QStringLiteral("teamNewsBusy-") + id + QLatin1Char('-') + action);
                    spinner->setAccessibleName(QStringLiteral("加载中"));
                    row->line()->addWidget(spinner);
                    continue;
                }
                OvixButton *button = friendTextButton(theme_, label, key + id, colour);
                if (busy) {
                    button->setEnabled(false);
                } else {
                    // Everything is captured by value. group and application refer to the state's
                    // lists, which may have changed by the time of the click, and action refers to
                    // a tuple that ends with the loop.
                    button->setAction([this, teamId = group.teamId, application, action = action] {
                        state_->decide(teamId, application, action);
                    });
                }
                row->line()->addWidget(button);
            }
            column->addWidget(row);
        }
        column->addSpacing(8);
    }
}

void TeamNewsPage::fillHistory(QVBoxLayout *column)
{
    const SkinPalette &colours = theme_.colours();
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("teamNewsHistory"));
    auto *lines = new QVBoxLayout(section);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    QLabel *heading = friendLabel(theme_, QStringLiteral("历史"), 13, colours.textSecondary,
                                  QStringLiteral("teamNewsHistoryHeading"));
    heading->setContentsMargins(16, 12, 16, 6);
    lines->addWidget(heading);
    const QList<TeamHistoryEntry> &history = state_->history();
    // The section and its heading are there even without entries; this line then stands in for the
    // rows.
    if (history.isEmpty()) {
        QLabel *none = friendLabel(theme_, QStringLiteral("暂无记录"), 13, colours.textHint,
                                   QStringLiteral("teamNewsHistoryEmpty"));
        none->setContentsMargins(16, 8, 16, 8);
        lines->addWidget(none);
    }
    for (qsizetype i = 0; i < history.size(); ++i) {
        // Dividers go between the lines only: three entries get two.
        if (i > 0)
            lines->addWidget(teamNewsDivider(theme_));
        lines->addWidget(historyLine(history.at(i)));
    }
    column->addWidget(section);
}

QWidget *TeamNewsPage::historyLine(const TeamHistoryEntry &entry)
{
    const SkinPalette &colours = theme_.colours();
    const QString name = teamHistoryDisplayName(entry.name, entry.teamId);
    auto *line = new QWidget;
    line->setObjectName(teamNewsLineKey(QStringLiteral("teamNewsHistory-"), entry));
    line->setMinimumHeight(64);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(12);
    const std::optional<QString> picture = state_->avatarOf(entry.teamId);
    auto *avatar = new OvixTeamAvatar(theme_, 40, {TeamAvatarFace{teamNewsLetter(name), picture}}, picture);
    avatar->setObjectName(teamNewsLineKey(QStringLiteral("teamNewsHistoryAvatar-"), entry));
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(friendLabel(theme_, name, 15, colours.textPrimary,
                                 teamNewsLineKey(QStringLiteral("teamNewsHistoryName-"), entry)));
    QLabel *subtitle = friendLabel(theme_,
                                   teamExitHistoryLine(entry.kind) + QStringLiteral(" · ") + teamNewsWhen(entry.time), 12,
                                   colours.textSecondary, teamNewsLineKey(QStringLiteral("teamNewsHistoryLine-"), entry));
    subtitle->setMinimumWidth(0);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    QLabel *id = friendLabel(theme_, entry.teamId, 11, colours.textHint,
                             teamNewsLineKey(QStringLiteral("teamNewsHistoryId-"), entry));
    id->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(id);
    // The desktop's swipe: a red "删除" at the line's end that drops the line at once.
    OvixButton *drop = friendTextButton(theme_, QStringLiteral("删除"),
                                        teamNewsLineKey(QStringLiteral("teamNewsHistorySwipe-"), entry), theme_.colours().danger);
    // The entry is copied, as the reference points into the state's history, the very list that
    // dropping a line changes.
    drop->setAction([this, entry] { state_->dropHistory(entry); });
    row->addWidget(drop);
    // The desktop's long press: a right click asks first.
    line->setContextMenuPolicy(Qt::CustomContextMenu);
    // The connection belongs to the line as sender, so it goes when a refill deletes the line, and
    // rebuilding does not pile up handlers.
    connect(line, &QWidget::customContextMenuRequested, this, [this, entry] { confirmDrop(entry); });
    return line;
}

void TeamNewsPage::confirmDrop(const TeamHistoryEntry &entry)
{
    const QString name = teamHistoryDisplayName(entry.name, entry.teamId);
    FriendConfirm ask;
    ask.title = QStringLiteral("删除历史");
    ask.text = QStringLiteral("删除「") + name + QStringLiteral("」这条记录？");
    ask.textKey = QStringLiteral("teamNewsHistoryDelete-text");
    ask.cancelKey = QStringLiteral("teamNewsHistoryDelete-cancel");
    ask.sheetKey = QStringLiteral("teamNewsHistoryDelete-") + entry.teamId;
    // A function that makes the button, not the button itself. It holds its own copy of the theme
    // and so does not depend on the page when it is called.
    ask.confirm = [theme = theme_] {
        return friendTextButton(theme, QStringLiteral("删除"), QStringLiteral("teamNewsHistoryDelete-confirm"),
                                theme.colours().danger);
    };
    QPointer<TeamNewsPage> self(this);
    // The lambda has no captures on purpose: the closure is a temporary that dies at the end of
    // this statement, while the coroutine may still be waiting for the answer. Parameters are
    // copied or moved into the coroutine's frame and live as long as it does.
    [](QPointer<TeamNewsPage> self, TeamHistoryEntry entry, QCoro::Task<bool> asked) -> QCoro::Task<void> {
        const bool yes = co_await std::move(asked);
        // The page may have closed while the question was open, so self is tested again after the
        // wait; a yes then has no effect.
        if (yes && self)
            co_await self->state_->dropHistory(std::move(entry));
    }(self, entry, friendConfirm(this, theme_, std::move(ask)));
}

void TeamNewsPage::showFailures()
{
    QPointer<TeamNewsPage> self(this);
    TwinShower::Builder builder = [self](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("操作失败");
        spec.showClose = true;
        route.setObjectName(QStringLiteral("teamNewsFailDialog"));
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        scroll->setWidget(content);
        // The button's action may run when the sheet is already gone, so it holds a pointer that
        // turns null with the sheet.
        QPointer<TwinShowerRoute> sheet(&route);
        OvixButton *ok = friendTextButton(self->theme_, QStringLiteral("知道了"), QStringLiteral("teamNewsFailOk"));
        ok->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        spec.content = scroll;
        spec.actions = {ok};
        if (self) {
            self->failureLines_ = lines;
            self->failureScroll_ = scroll;
            // Filled before the card is placed, so that it opens as high as its lines.
            self->fillFailures();
        }
        return spec;
    };
    failureDialog_ = TwinShower::open(this, theme_, builder);
    // Resets the state's flag and the page's pointer in one place, whether the button or the
    // title's close mark ended the dialog.
    connect(failureDialog_, &TwinShowerRoute::closed, this, [this] {
        state_->setFailureDialogOpen(false);
        failureDialog_.clear();
    });
}

void TeamNewsPage::fillFailures()
{
    // failuresChanged also arrives when no dialog has been built yet; there is no layout to fill
    // then.
    if (!failureLines_)
        return;
    // takeAt() removes the item from the layout but deletes neither the item nor its widget, so
    // both are deleted here. The rest move up by one, which is why the index stays 0.
    while (QLayoutItem *item = failureLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TeamNewsFailure &failure : state_->failures()) {
        QLabel *line = friendLabel(theme_, QString::number(failure.seq) + QStringLiteral(". ") + failure.line(), 14,
                                   theme_.colours().textPrimary,
                                   QStringLiteral("teamNewsFail-") + QString::number(failure.seq));
        line->setWordWrap(true);
        failureLines_->addWidget(line);
    }
    if (failureScroll_) {
        // As high as its lines, at most 40 % of the window; beyond that the list scrolls.
        const int cap = int(window()->height() * 0.4);
        // A viewport that has not been laid out yet can be very narrow, and wrapped text measured
        // at that width would come out far too high; 240 is the least width used.
        const int width = std::max(failureScroll_->viewport()->width(), 240);
        int height = 0;
        for (int i = 0; i < failureLines_->count(); ++i) {
            QWidget *line = failureLines_->itemAt(i)->widget();
            // heightForWidth() gives a positive height for wrapped labels and -1 for a widget
            // whose height does not depend on its width, for which the size hint is taken.
            height += line->heightForWidth(width) > 0 ? line->heightForWidth(width) : line->sizeHint().height();
        }
        // Three lines of 20 with a spacing of 6 make 60 + 2 * 6 = 72. In a window 700 high the cap
        // is 280, so 72 is used; twenty such lines make 514 and are cut to 280.
        height += failureLines_->spacing() * std::max(0, int(failureLines_->count()) - 1);
        const int before = failureScroll_->height();
        failureScroll_->setFixedHeight(std::min(height, cap));
        // A line added while the dialog is open: the sheet places its card anew on a resize of
        // the window only.
        if (failureDialog_ && failureDialog_->parentWidget() && before != failureScroll_->height()) {
            QWidget *host = failureDialog_->parentWidget();
            // Old and new size are the same: nothing is resized, the event only makes the sheet
            // place its card. sendEvent() delivers it before returning, so an event on the stack
            // will do.
            QResizeEvent same(host->size(), host->size());
            QCoreApplication::sendEvent(host, &same);
        }
    }
}

} // namespace orvane
