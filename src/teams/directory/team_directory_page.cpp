/*
 * Shows the joined teams under a search field and draws everything from a TeamDirectoryState.
 * Typing goes to setQuery, whose changed signal runs render, which picks a pane or rebuilds the
 * rows. A tapped row asks the state to open its team, and the result comes back as an enterChat
 * signal, or as a snack when it fails. The lookup line takes a typed team number to a page of its
 * own.
 */
#include "teams/directory/team_directory_page.h"

#include "core/api/core_client.h"
#include "friends/friend_page_kit.h"
#include "media/pictures/avatar_tiers.h"
#include "teams/lookup/team_lookup_page.h"
#include "ui/kit/avatar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Shared by the lookup line and the team rows, so that they line up as one list.
constexpr int kTeamDirectoryRowHeight = 64;
constexpr int kTeamDirectoryFooterHeight = 56;

// The magnifier before the lookup line.
class TeamDirectorySearchMark final : public QWidget
{
public:
    explicit TeamDirectorySearchMark(QColor colour) : colour_(colour) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour_, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(11, 11, 14, 14));
        // The circle has its centre at 18 and a radius of 7, so with half the pen's width its
        // stroke reaches about 23.66 on the diagonal. The handle starts at 23.5 and so joins it
        // without a gap.
        painter.drawLine(QPointF(23.5, 23.5), QPointF(29, 29));
    }

private:
    QColor colour_;
};

// The magnifier in front of the search field.
QIcon teamDirectorySearchIcon(QColor colour)
{
    QPixmap picture(32, 32);
    // 32 pixels at a ratio of 2 give a drawing area of 16 by 16, the units of the shapes below.
    // The ratio has to be set before the painter opens the pixmap.
    picture.setDevicePixelRatio(2);
    // A new pixmap holds undefined pixels, so it is cleared before the strokes are drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(2.5, 2.5, 9, 9));
    painter.drawLine(QPointF(10.5, 10.5), QPointF(14, 14));
    return QIcon(picture);
}

// The foot of the page: the count, centred, over a hairline.
class TeamDirectoryFooter final : public QWidget
{
public:
    TeamDirectoryFooter(QColor line, QLabel *count) : line_(line)
    {
        setFixedHeight(kTeamDirectoryFooterHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        // The layout makes count a child of the footer; the page keeps its pointer just to set the
        // text.
        row->addWidget(count, 1, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Half a unit is one physical pixel on a screen with a ratio of 2.
        painter.fillRect(QRectF(0, 0, width(), 0.5), line_);
    }

private:
    QColor line_;
};

} // namespace

TeamDirectoryPage::TeamDirectoryPage(TeamDirectoryInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), theme_(inputs.screens.theme)
{
    setObjectName(QStringLiteral("teamDirectoryPage"));
    const SkinPalette &colours = theme_.colours();
    // inputs is moved from here; whatever needs the seams later reads them through
    // state_->inputs().
    state_ = new TeamDirectoryState(std::move(inputs), this);
    setAppBar(new FriendPageBar(theme_, QStringLiteral("群聊"), QStringLiteral("teamDirectory-title")));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *searchRow = new QWidget;
    auto *searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(16, 8, 16, 8);
    search_ = friendSearchField(theme_, QStringLiteral("搜索"), QStringLiteral("teamDirectorySearch"));
    search_->addAction(teamDirectorySearchIcon(colours.textHint), QLineEdit::LeadingPosition);
    searchLine->addWidget(search_);
    column->addWidget(searchRow);

    lookup_ = new FriendTapRow(theme_, QStringLiteral("teamIdLookup"), kTeamDirectoryRowHeight);
    lookup_->line()->addWidget(new TeamDirectorySearchMark(colours.accent));
    auto *lookupText = new QVBoxLayout;
    lookupText->setSpacing(2);
    lookupTitle_ = friendLabel(theme_, QString(), 15, colours.textPrimary, QStringLiteral("teamIdLookup-title"));
    lookupText->addWidget(lookupTitle_);
    lookupText->addWidget(friendLabel(theme_, QStringLiteral("按群号向云信查询，可申请加入"), 12, colours.textSecondary,
                                      QStringLiteral("teamIdLookup-subtitle")));
    lookup_->line()->addLayout(lookupText, 1);
    // The number is read at the moment of the tap, so the row needs no new action when the search
    // text changes.
    lookup_->setAction([this] {
        if (const std::optional<QString> id = state_->lookupId())
            openLookup(*id);
    });
    column->addWidget(lookup_);

    stack_ = new FriendPageStack(theme_);
    failed_ = new FriendFailedPane(theme_, colours.textSecondary, QStringLiteral("teamDirectoryError"),
                                   QStringLiteral("teamDirectoryRetry"), [this] { state_->retry(); });
    // The failed and empty panes are built once and reused; render changes their text and tells
    // the stack which one to show.
    stack_->addPane(failed_);
    empty_ = friendEmptyLine(theme_, QString(), QStringLiteral("teamDirectoryEmpty"));
    stack_->addPane(empty_);
    column->addWidget(stack_, 1);
    count_ = friendLabel(theme_, QString(), 13, colours.textSecondary, QStringLiteral("teamDirectoryCount"));
    column->addWidget(new TeamDirectoryFooter(colours.divider, count_));
    setBody(body);

    connect(search_, &QLineEdit::textChanged, state_, &TeamDirectoryState::setQuery);
    connect(state_, &TeamDirectoryState::changed, this, [this] { render(); });
    connect(state_, &TeamDirectoryState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, theme_); });
    connect(state_, &TeamDirectoryState::enterChat, this,
            [this](const ConversationSummary &conversation) { enterChat(conversation); });
    render();
    // Comes after the connections, so that the changed signal reload emits at its start already
    // reaches render.
    state_->reload();
}

TeamDirectoryPage::~TeamDirectoryPage() = default;

void TeamDirectoryPage::render()
{
    // The lookup line and the count are drawn whatever the body is, so a team number can be looked
    // up even while the list is loading or has failed.
    const std::optional<QString> id = state_->lookupId();
    lookup_->setVisible(id.has_value());
    // A hidden line keeps its old title, unseen, until the next number is typed.
    if (id)
        lookupTitle_->setText(QStringLiteral("查找群 ") + *id);
    count_->setText(teamDirectoryCountText(int(state_->shown().size())));
    switch (state_->body()) {
    case TeamDirectoryState::Body::loading:
        stack_->showLoading();
        return;
    case TeamDirectoryState::Body::failed:
        // The text is set before the pane is shown, so the error of an earlier try does not
        // appear.
        failed_->setText(QStringLiteral("群聊暂时打不开\n") + state_->error().value_or(QString()));
        stack_->showPane(failed_);
        return;
    case TeamDirectoryState::Body::empty:
        empty_->setText(state_->emptyText());
        stack_->showPane(empty_);
        return;
    case TeamDirectoryState::Body::list:
        renderRows();
        stack_->showList();
        return;
    }
}

void TeamDirectoryPage::renderRows()
{
    const SkinPalette &colours = theme_.colours();
    const std::shared_ptr<CoreClient> client = state_->inputs().screens.client;
    // The callback captures local variables by reference, so it has to run within this call and
    // must not be kept for later.
    stack_->list()->refill([&](QVBoxLayout *rows) {
        for (const TeamDirectoryEntry &entry : state_->shown()) {
            auto *row = new FriendTapRow(theme_, QStringLiteral("teamRow-") + entry.teamId, kTeamDirectoryRowHeight);
            const QString name = entry.name.isEmpty() ? QStringLiteral("群聊") : entry.name;
            QList<TeamAvatarFace> faces = entry.faces;
            // A team without faces gets one made from the first unit of its name: "Alpha" gives
            // "A", and a nameless team gets "群".
            if (faces.isEmpty())
                faces.append(TeamAvatarFace{entry.name.isEmpty() ? QStringLiteral("群") : entry.name.left(1), {}});
            // Stays empty without a client, which is needed to make the address absolute, or when
            // avatarUrlFor gives no address.
            std::optional<QString> picture;
            if (client) {
                if (const std::optional<QString> sized = avatarUrlFor(entry.avatarUrl, AvatarSize::Display))
                    picture = client->absoluteUrl(*sized);
            }
            auto *avatar = new OvixTeamAvatar(theme_, 40, faces, picture);
            if (picture && state_->inputs().screens.faces) {
                // A picture that is there at once is set before the row is added; otherwise the
                // avatar stays as it was built.
                if (const std::optional<QPixmap> shown = state_->inputs().screens.faces->picture(*picture))
                    avatar->setPicture(*shown);
            }
            row->line()->addWidget(avatar);
            QLabel *label = friendLabel(theme_, name, 15, colours.textPrimary, QStringLiteral("teamRow-name-") + entry.teamId);
            // The ignored width lets the layout make the label narrower than its text, so a long
            // name cannot widen the page.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // The text is cut to 260 pixels with the label's own font metrics, which is why it is
            // set again once the label exists.
            label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, 260));
            row->line()->addWidget(label, 1);
            // entry is captured by copy, since a reload replaces the state's list while this row
            // may still be on screen.
            row->setAction([this, entry] { state_->open(entry); });
            rows->addWidget(row);
        }
        // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
        rows->addStretch(1);
    });
}

void TeamDirectoryPage::openLookup(const QString &teamId)
{
    const TeamDirectoryInputs &inputs = state_->inputs();
    TeamLookupInputs lookup;
    // The lookup page gets its own copies of the screens, the number and the cloud seam, so it
    // does not read this page's state.
    lookup.screens = inputs.screens;
    lookup.teamId = teamId;
    lookup.applyOnCloud = inputs.applyOnCloud;
    pushFriendPage(inputs.screens, this, new TeamLookupPage(std::move(lookup)), QStringLiteral("teamLookup"));
}

void TeamDirectoryPage::enterChat(const ConversationSummary &conversation)
{
    // The copy keeps the callback and the screens alive if showing the chat leads to this page
    // being closed. Unlike the create page, this one does not close itself, so the user can come
    // back to the list.
    const TeamDirectoryInputs inputs = state_->inputs();
    if (inputs.enterChat) {
        inputs.enterChat(conversation);
        return;
    }
    openChatFrom(inputs.screens, this, ChatOpening{conversation, std::nullopt, {}});
}

} // namespace orvane
