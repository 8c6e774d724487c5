/*
 * Builds the social tab: a title bar over a group of tappable rows that open the team directory,
 * moments, team news and notices. The constructor wires the marks on the rows to badge and ledger
 * objects, whose change signals keep them current while the page lives. A tap runs the row's
 * callback, which goes to one of the open methods; those gather their inputs from the stored
 * arguments at that moment and, except for moments, open a page on the surrounding page stack.
 */
#include "phone/social/social_page.h"

#include "core/api/core_client.h"
#include "friends/friend_screens.h"
#include "im/session/nim_session.h"
#include "im/teams/team_ops.h"
#include "notices/ops/ops_notice_ledger.h"
#include "notices/pages/ops_notice_list_page.h"
#include "social/moments_comment_badge.h"
#include "teams/admin/requests/team_join_requests_state.h"
#include "teams/directory/team_directory_inputs.h"
#include "teams/directory/team_directory_page.h"
#include "teams/news/team_news_badge.h"
#include "teams/news/team_news_page.h"
#include "teams/news/team_news_stat_mark.h"
#include "ui/kit/friend_request_count_badge.h"
#include "ui/kit/ovix_color_icon.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/ovix_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QColor kEntryDotRed = QColor::fromRgba(0xFFFA5151);

// Fetches a page of notices and hands their ids to the ledger. The caller does not wait for it, so
// the shared pointer keeps the client alive during the request, and the two QPointers tell
// afterwards whether the mark and the ledger still exist.
QCoro::Task<void> refreshListedNotices(std::shared_ptr<CoreClient> client, QString token,
                                       QPointer<QWidget> mounted, QPointer<OpsNoticeLedger> ledger)
{
    try {
        const OpsNoticePage page = co_await client->listNotices(token, OpsNoticeEntryMark::kListLimit, std::nullopt);
        // Either object may be destroyed during the wait, and the ledger does not belong to the
        // mark, so both are checked before the result is used.
        if (!mounted || !ledger)
            co_return;
        QSet<qint64> ids;
        for (const OpsNoticeSummary &item : page.items)
            ids.insert(item.id);
        ledger->replaceListed(ids);
    } catch (...) {
        // The dot keeps what the ledger knew.
    }
}

// A whole entry row that answers a tap.
class SocialEntryRow final : public QWidget
{
public:
    SocialEntryRow(std::function<void()> onTap, QWidget *parent = nullptr) : QWidget(parent), onTap_(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the position check lets a user cancel a tap by dragging off the row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Draws a right-pointing arrow from fixed coordinates: two strokes that meet at (10.5, 8), halfway
// down the 16 px box. Changing the widget's size means changing the points too.
class Chevron final : public QWidget
{
public:
    explicit Chevron(QColor colour) : colour_(colour) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(6, 3.5), QPointF(10.5, 8), QPointF(6, 12.5)}));
    }

private:
    QColor colour_;
};

// Gives the team directory and the team news page the same client, account, theme and callbacks,
// so a field added here reaches both.
FriendScreens socialScreens(const SocialPageArgs &args, const OvixTheme &theme)
{
    FriendScreens screens;
    screens.client = args.client;
    screens.session = args.account;
    screens.theme = theme;
    screens.openPerson = args.openPerson;
    screens.openChat = args.openChat;
    return screens;
}

} // namespace

// The mark keeps a reference to the ledger, so the ledger must outlive it. The refresh does not
// touch the mark directly: its ids go to the ledger, and the dot follows the ledger's unread
// signal.
OpsNoticeEntryMark::OpsNoticeEntryMark(std::shared_ptr<CoreClient> client, SessionInfo account,
                                       OpsNoticeLedger &ledger, QWidget *parent)
    : QWidget(parent), ledger_(ledger)
{
    setObjectName(QStringLiteral("opsNoticeEntryDot"));
    setFixedSize(8, 8);
    connect(&ledger_, &OpsNoticeLedger::unreadCountChanged, this, [this] {
        setVisible(dotShown());
        update();
    });
    // The signal reports later changes, so the first visibility is set by hand from what the
    // ledger already knows.
    setVisible(dotShown());
    // Started after the connection is in place, so a count change caused by the answer reaches the
    // dot. QCoro runs the task although its result is dropped. Without a client the dot relies on
    // the ledger alone.
    if (client)
        refreshListedNotices(std::move(client), account.token, QPointer<QWidget>(this), QPointer<OpsNoticeLedger>(&ledger_));
}

bool OpsNoticeEntryMark::dotShown() const { return ledger_.unreadCount() >= 1; }

void OpsNoticeEntryMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kEntryDotRed);
    painter.drawEllipse(rect());
}

// The arguments are kept whole because the rows need them later, when they are tapped.
SocialPage::SocialPage(SocialPageArgs args, OvixTheme theme, QWidget *parent)
    : QWidget(parent), args_(std::move(args)), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("discoverTabPage"));
    // A plain QWidget does not fill its background by itself; with this flag Qt paints it in the
    // palette's Window colour, which is set below.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme_.pageBg);
    setPalette(palette);
    // Badges and ledger passed in take precedence over the shared instances. The references are
    // used by the connections below, so these objects must live as long as the marks they feed.
    MomentsCommentBadge &moments = args_.momentsBadge ? *args_.momentsBadge : MomentsCommentBadge::instance();
    TeamNewsBadge &news = args_.teamNewsBadge ? *args_.teamNewsBadge : TeamNewsBadge::instance();
    OpsNoticeLedger &ledger = args_.ledger ? *args_.ledger : OpsNoticeLedger::instance();
    const SkinPalette &colours = theme_.colours();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 8, 0);
    auto *title = new QLabel(QStringLiteral("社交"));
    title->setObjectName(QStringLiteral("socialTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = theme_.font(OvixTextRole::titleLarge);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    barRow->addWidget(title);
    barRow->addStretch(1);
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("socialTopActions"));
    // The action area starts empty; the layout is kept in a member so that widgets can be added
    // after construction.
    actions_ = new QHBoxLayout(actions);
    actions_->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(actions);
    column->addWidget(bar);
    column->addSpacing(8);

    auto *group = new QWidget;
    group->setAutoFillBackground(true);
    QPalette groupPalette = group->palette();
    groupPalette.setColor(QPalette::Window, colours.surface);
    group->setPalette(groupPalette);
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QList<QWidget *> entries;
    // The tap callbacks hold the page through this QPointer and do nothing once it is gone.
    QPointer<SocialPage> self(this);
    entries.append(entry(QStringLiteral("socialEntry-teams"), int(OvixColorGlyph::group), QStringLiteral("群聊"), nullptr,
                         nullptr, [self] {
                             if (self)
                                 self->openTeams();
                         }));
    // Without an opener the row is left out altogether, and its badge is neither created nor
    // connected.
    if (args_.openMoments) {
        momentsMark_ = new FriendRequestCountBadge(moments.count(), QStringLiteral("momentsEntryBadge"));
        // The pill is hidden at zero, here for the starting count and in the handler below for
        // later ones.
        momentsMark_->setVisible(moments.count() > 0);
        // With the mark as context object, Qt drops the connection when the mark is destroyed,
        // although the shared badge can live on and keep emitting.
        connect(&moments, &MomentsCommentBadge::countChanged, momentsMark_, [mark = momentsMark_](int count) {
            mark->setCount(count);
            mark->setVisible(count > 0);
        });
        entries.append(entry(QStringLiteral("socialEntry-moments"), int(OvixColorGlyph::album), QStringLiteral("朋友圈"),
                             nullptr, momentsMark_, [self] {
                                 if (self)
                                     self->openMoments();
                             }));
    }
    newsMark_ = new TeamNewsStatMark(news.count(), QStringLiteral("teamNewsEntryBadge"), QStringLiteral("teamNewsEntryDot"));
    // Counts go straight to the mark, zero included; unlike the moments pill, its visibility is
    // not set here.
    connect(&news, &TeamNewsBadge::countChanged, newsMark_, &TeamNewsStatMark::setCount);
    entries.append(entry(QStringLiteral("socialEntry-teamNews"), int(OvixColorGlyph::radar), QStringLiteral("新动态"),
                         newsMark_, nullptr, [self] {
                             if (self)
                                 self->openTeamNews();
                         }));
    noticeMark_ = new OpsNoticeEntryMark(args_.client, args_.account, ledger);
    entries.append(entry(QStringLiteral("socialEntry-notices"), int(OvixColorGlyph::info), QStringLiteral("公告"),
                         noticeMark_, nullptr, [self] {
                             if (self)
                                 self->openNotices();
                         }));
    // Dividers go between rows, not before the first: four entries get three lines, and three
    // entries get two. The 16 px left margin lines them up with the row content.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            auto *line = new QWidget;
            line->setFixedHeight(1);
            auto *lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(16, 0, 0, 0);
            auto *ink = new QWidget;
            ink->setAutoFillBackground(true);
            QPalette inkPalette = ink->palette();
            inkPalette.setColor(QPalette::Window, theme_.divider);
            ink->setPalette(inkPalette);
            lineRow->addWidget(ink);
            rows->addWidget(line);
        }
        rows->addWidget(entries.at(i));
    }
    column->addWidget(new OvixAdaptiveFrame(group));
    // Takes up the leftover height, so the group stays at the top of a tall page.
    column->addStretch(1);
}

SocialPage::~SocialPage() = default;

// Builds a row in the order icon, title, afterTitle, stretch, trailing, chevron. Both extra
// widgets may be null; those given become children of the row through its layout. The row is
// returned without a parent and gets one when the constructor adds it to the group.
QWidget *SocialPage::entry(const QString &key, int glyph, const QString &title, QWidget *trailing, QWidget *afterTitle,
                           std::function<void()> onTap)
{
    const SkinPalette &colours = theme_.colours();
    auto *row = new SocialEntryRow(std::move(onTap));
    row->setObjectName(key);
    // The row is a bare widget with no text of its own, so assistive tools get the title from
    // here.
    row->setAccessibleName(title);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(12);
    line->addWidget(new OvixColorIcon(OvixColorGlyph(glyph)));
    auto *label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme_.font(OvixTextRole::bodyLarge));
    line->addWidget(label);
    if (afterTitle) {
        // The layout already puts 12 px between widgets. The spacer is 8 - 12 = -4, which brings
        // the gap between title and mark to 8 px; spacing must therefore be set before this point.
        line->addSpacing(8 - line->spacing());
        line->addWidget(afterTitle);
    }
    line->addStretch(1);
    if (trailing)
        line->addWidget(trailing);
    line->addWidget(new Chevron(colours.textHint));
    return row;
}

void SocialPage::openTeams()
{
    // Outside a page stack there is nowhere to open the page, so the tap does nothing.
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    TeamDirectoryInputs inputs;
    inputs.screens = socialScreens(args_, theme_);
    inputs.nim = args_.nim;
    inputs.uploader = args_.uploader;
    inputs.reads = args_.reads;
    inputs.link = args_.link;
    stack->open(new TeamDirectoryPage(withTeamDirectoryDefaults(std::move(inputs))), {QStringLiteral("teamDirectory")});
}

void SocialPage::openMoments()
{
    // Moments do not use the page stack here: the supplied opener gets this page and decides how
    // to show them.
    if (args_.openMoments)
        args_.openMoments(this);
}

void SocialPage::openTeamNews()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    TeamNewsInputs inputs;
    inputs.screens = socialScreens(args_, theme_);
    // The cloud decision needs the IM session's SDK; without a session the field keeps its
    // default.
    if (args_.nim)
        inputs.decideOnCloud = teamJoinCloudDecision(std::make_shared<NimTeamOps>(args_.nim->sdk()));
    // Passed on as given, so an unset badge stays unset here instead of being replaced by the
    // shared instance the constructor falls back to.
    inputs.badge = args_.teamNewsBadge;
    // The shell holds the team exit ledger bound for the account.
    inputs.bindLedger = false;
    stack->open(new TeamNewsPage(std::move(inputs)), {QStringLiteral("teamNews")});
}

void SocialPage::openNotices()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    // The notice pages take client, account and theme directly, not through the screens bundle
    // used by the two team pages.
    OpsNoticePagesInputs inputs;
    inputs.client = args_.client;
    inputs.session = args_.account;
    inputs.body = args_.noticeBody;
    inputs.theme = theme_;
    stack->open(new OpsNoticeListPage(std::move(inputs)), {QStringLiteral("opsNotices")});
}

} // namespace orvane
