/*
 * Builds the page for finding a team or a person and for showing the user's own card with its QR
 * code. The constructor lays the widgets out once; after that AddFriendState::changed drives
 * render(), which reads the state and sets texts, visibility, actions and avatars from it. Input
 * runs the other way: the fields and buttons call into the state, which makes the network calls
 * and signals back. The build functions must have run before the first render(), because it uses
 * their widget pointers unchecked.
 */
#include "friends/add_friend_page.h"

#include "core/api/core_client.h"
#include "friends/add_friend_state.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_color_icon.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/qr_code_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kAddFriendQrSide = 128;
constexpr QRgb kAddFriendHitColour = 0xFF2F6B49;

// A rounded card on the theme's surface colour holding a column.
class AddFriendCardFrame final : public QWidget
{
public:
    // Copies both colours out of the palette, so the card does not depend on the caller's palette
    // object afterwards. Content goes into column(), whose 16 pixel margins keep it clear of the
    // border and the rounded corners.
    AddFriendCardFrame(const SkinPalette &colours, const QString &key) : fill_(colours.surface), line_(colours.outline)
    {
        setObjectName(key);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(16, 16, 16, 16);
        column_->setSpacing(10);
    }

    QVBoxLayout *column() const { return column_; }
    // What a click on the card runs; none: the card only shows.
    void setOnTap(std::function<void()> tap)
    {
        // An empty function makes the card passive again: mouseReleaseEvent() tests tap_ and the
        // cursor goes back to the arrow.
        tap_ = std::move(tap);
        setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the card does not count, so the user can cancel a click by dragging
        // off before letting go.
        if (event->button() == Qt::LeftButton && tap_ && rect().contains(event->position().toPoint())) {
            // The tap may open or close pages and take this card with it. Running a local copy
            // keeps the callable alive for the whole call, and returning straight after touches no
            // member.
            const auto tap = tap_;
            tap();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath card;
        // A 1 pixel pen is centred on its path, so the path is moved in by half a pixel on each
        // side. On a card 100 wide it runs from 0.5 to 99.5, and the stroke fills exactly the
        // first and last pixel columns instead of being cut in half at the edge.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(card, fill_);
        painter.setPen(QPen(line_, 1));
        painter.drawPath(card);
    }

private:
    QColor fill_;
    QColor line_;
    QVBoxLayout *column_;
    std::function<void()> tap_;
};

// Sets the accessible name together with the text, so assistive tools never read out an earlier
// value after a render.
void setAddFriendText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

void setAddFriendColour(QLabel *label, const QColor &colour)
{
    // Starts from the label's current palette, so only the text colour changes and the other roles
    // stay as they were.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

// The hint serves as placeholder and as accessible name, since these fields have no separate
// label. The field is returned without a parent; the layout it is added to gives it one.
QLineEdit *addFriendField(const OvixTheme &theme, const QString &key, const QString &hint)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setMinimumHeight(36);
    field->setFont(theme.font(OvixTextRole::bodyMedium));
    return field;
}

// Puts a new avatar in place of the old one at the start of the row.
void replaceAddFriendAvatar(QHBoxLayout *row, QPointer<OvixAvatar> &held, OvixAvatar *fresh)
{
    // held is null on the first call, when there is nothing to remove, and also if the avatar was
    // destroyed elsewhere. removeWidget() only takes the widget out of the layout, so it still has
    // to be deleted, and deleteLater() puts that off until control is back in the event loop.
    if (held) {
        row->removeWidget(held);
        held->deleteLater();
    }
    held = fresh;
    // Index 0 matters: the column of names is already in the row, and appending would put the
    // avatar behind it.
    row->insertWidget(0, fresh, 0, Qt::AlignVCenter);
}

} // namespace

// The base class is initialised before the members, so screens.theme is read before screens is
// moved into screens_. From there on only screens_ may be used. The state is a child of the page
// and goes with it.
AddFriendPage::AddFriendPage(FriendScreens screens, QWidget *parent)
    : OvixScaffold(screens.theme, parent), screens_(std::move(screens))
{
    setObjectName(QStringLiteral("addFriendPage"));
    state_ = new AddFriendState(screens_, this);
    setAppBar(new FriendPageBar(screens_.theme, QStringLiteral("添加朋友/群")));

    const SkinPalette &colours = screens_.theme.colours();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSearchRow());

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, which lets the word-wrapped labels break their
    // lines. That is why the horizontal scroll bar can be switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *items = new QVBoxLayout(content);
    items->setContentsMargins(16, 8, 16, 24);
    items->setSpacing(12);

    loading_ = new QWidget;
    loading_->setObjectName(QStringLiteral("addSearch-loading"));
    loading_->setAccessibleName(QStringLiteral("加载中"));
    auto *loadingLine = new QVBoxLayout(loading_);
    loadingLine->setContentsMargins(0, 24, 0, 24);
    loadingLine->addWidget(new OvixLoading(colours, OvixLoadingSize::medium), 0, Qt::AlignHCenter);
    loadingLine->addWidget(friendLabel(screens_.theme, QStringLiteral("加载中"), 13, colours.textSecondary), 0,
                           Qt::AlignHCenter);
    items->addWidget(loading_);

    // Created without text; render() fills it and shows it only while the state holds an error.
    error_ = friendLabel(screens_.theme, QString(), 14, QColor::fromRgba(kFriendErrorColour),
                         QStringLiteral("addSearch-error"));
    error_->setWordWrap(true);
    items->addWidget(error_);
    items->addWidget(buildTeamCard());
    guide_ = friendLabel(screens_.theme, QStringLiteral("输入账号加朋友，或输入群号申请入群。对方同意后才会加上。"), 13,
                         colours.textSecondary, QStringLiteral("addSearch-guide"));
    guide_->setWordWrap(true);
    items->addWidget(guide_);
    items->addWidget(buildRadarRow());
    items->addWidget(buildOwnCard());
    // Takes up the spare height, so the cards stay at the top when the content is shorter than the
    // viewport.
    items->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    setBody(body);

    connect(state_, &AddFriendState::changed, this, [this] { render(); });
    // This signal comes only when an opener for the lookup page was present at construction, as
    // the state notes that then. The local copy of the opener stays valid even if opening closes
    // this page.
    connect(state_, &AddFriendState::teamLookupWanted, this, [this](const QString &teamId) {
        if (const auto open = screens_.openTeamLookup)
            open(this, teamId);
    });
    connect(state_, &AddFriendState::notice, this,
            [this](const QString &text) { showFriendSnack(this, text, screens_.theme); });
    // The first render shows the fallback name and hides what has no content yet. The profile is
    // asked for after the signals are connected, so its changed signal finds render() waiting.
    render();
    state_->loadProfile();
}

AddFriendPage::~AddFriendPage() = default;

// Enter and the button lead to the same search(). The button loses its action while the state is
// busy, whereas Enter stays connected and relies on search() returning at once in that case.
QWidget *AddFriendPage::buildSearchRow()
{
    const SkinPalette &colours = screens_.theme.colours();
    auto *host = new QWidget;
    auto *lines = new QVBoxLayout(host);
    lines->setContentsMargins(16, 12, 16, 4);
    lines->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    query_ = addFriendField(screens_.theme, QStringLiteral("addSearch-query"), QStringLiteral("账号 / 群号"));
    query_->setClearButtonEnabled(true);
    row->addWidget(query_, 1);
    go_ = new OvixButton(screens_.theme, QStringLiteral("搜索"),
                         OvixButtonLook{OvixButtonVariant::filled, OvixButtonSize::small});
    go_->setKey(QStringLiteral("addSearch-go"));
    row->addWidget(go_);
    lines->addLayout(row);
    // Stays outside the scroll area, so the hint is visible right below the field however far the
    // content is scrolled.
    hint_ = friendLabel(screens_.theme, QString(), 13, colours.textSecondary);
    lines->addWidget(hint_);
    connect(query_, &QLineEdit::textChanged, this, [this](const QString &text) { state_->setQuery(text); });
    // The keyboard's search action.
    connect(query_, &QLineEdit::returnPressed, this, [this] { state_->search(); });
    return host;
}

QWidget *AddFriendPage::buildTeamCard()
{
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    auto *card = new AddFriendCardFrame(colours, QStringLiteral("addResult-team"));
    teamCard_ = card;
    // Kept as a member because renderTeam() inserts the avatar later, once a team with a name and
    // icon is known.
    teamHead_ = new QHBoxLayout;
    teamHead_->setSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    teamName_ = friendLabel(theme, QString(), 16, colours.textPrimary, QStringLiteral("addResult-team-name"));
    // With the Ignored policy the label's text no longer sets a minimum width, so a long team name
    // cannot push the card wider than the page.
    teamName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    teamCount_ = friendLabel(theme, QString(), 13, colours.textSecondary, QStringLiteral("addResult-team-count"));
    names->addWidget(teamName_);
    names->addWidget(teamCount_);
    teamHead_->addLayout(names, 1);
    card->column()->addLayout(teamHead_);
    message_ = addFriendField(theme, QStringLiteral("addSearch-message"), QStringLiteral("附言（可选）"));
    card->column()->addWidget(message_);
    apply_ = new OvixButton(theme, QStringLiteral("申请入群"), OvixButtonLook{OvixButtonVariant::filled});
    apply_->setKey(QStringLiteral("addTeam-apply"));
    card->column()->addWidget(apply_);
    // textEdited is sent for the user's own edits and not for setText(), so writing the kept text
    // back below does not call this handler again.
    connect(message_, &QLineEdit::textEdited, this, [this](const QString &text) {
        state_->setMessage(text);
        // Typing stops at the limit: the field shows what the state kept.
        if (message_->text() != state_->message()) {
            // setText() moves the cursor to the end, so its place is saved first and limited to
            // the new length. With 10 units kept, a cursor at 4 stays at 4 and one at 12 goes to
            // 10.
            const int at = qMin(message_->cursorPosition(), int(state_->message().size()));
            message_->setText(state_->message());
            message_->setCursorPosition(at);
        }
    });
    return card;
}

// Whether the row shows is settled here once, by the presence of an opener; render() never changes
// it.
QWidget *AddFriendPage::buildRadarRow()
{
    const SkinPalette &colours = screens_.theme.colours();
    radar_ = new FriendTapRow(screens_.theme, QStringLiteral("addRadar"), 52);
    radar_->setAccessibleName(QStringLiteral("雷达加朋友"));
    radar_->line()->setContentsMargins(0, 0, 0, 0);
    radar_->line()->addWidget(new OvixColorIcon(OvixColorGlyph::radar));
    radar_->line()->addWidget(friendLabel(screens_.theme, QStringLiteral("雷达加朋友"), 15, colours.textPrimary), 1);
    radar_->line()->addWidget(friendChevron(colours.textHint));
    // A build without the radar leaves the row out rather than show it dead.
    if (const auto open = screens_.openRadar)
        radar_->setAction([this, open] { open(this); });
    else
        radar_->hide();
    return radar_;
}

QWidget *AddFriendPage::buildOwnCard()
{
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    auto *card = new AddFriendCardFrame(colours, QStringLiteral("addCard"));
    ownCard_ = card;
    ownHead_ = new QHBoxLayout;
    ownHead_->setSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // The labels start empty, as name and account come from the state in renderOwnCard() and may
    // change when the profile arrives.
    ownName_ = friendLabel(theme, QString(), 16, colours.textPrimary, QStringLiteral("addCardName"));
    ownName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ownAccount_ = friendLabel(theme, QString(), 13, colours.textSecondary, QStringLiteral("addCardAccount"));
    ownAccount_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(ownName_);
    names->addWidget(ownAccount_);
    ownHead_->addLayout(names, 1);
    card->column()->addLayout(ownHead_);
    qr_ = new QrCodeCard(kAddFriendQrSide, 0);
    qr_->setObjectName(QStringLiteral("addCardQr"));
    card->column()->addWidget(qr_, 0, Qt::AlignHCenter);
    QLabel *caption = friendLabel(theme, QStringLiteral("扫一扫上面的二维码，加我为好友"), 12, colours.textHint);
    caption->setAlignment(Qt::AlignCenter);
    card->column()->addWidget(caption);
    // Name and account are read from the state at the moment of the click, so a profile loaded
    // after the card was built is passed on too. Without an opener the card gets no tap and keeps
    // the arrow cursor.
    if (const auto open = screens_.openMyQr)
        card->setOnTap([this, open] { open(this, state_->displayName(), state_->accountLine()); });
    return card;
}

// Brings the whole page in line with the state and may be called at any time after construction.
// It keeps no history of its own: each widget set here follows from the current state, so a new
// state field that affects the page needs its line here.
void AddFriendPage::render()
{
    const AddFriendState &s = *state_;
    const bool busy = s.searching() || s.submitting();
    // An empty action while a search or an application runs; the state refuses a second call as
    // well, so both sides hold the rule.
    go_->setAction(busy ? std::function<void()>() : [this] { state_->search(); });
    if (const std::optional<QString> &hint = s.hint()) {
        // One label serves two purposes, told apart by its text: the running notice gets the quiet
        // colour, any other hint the hit colour. The object name changes along with it and is
        // cleared when there is no hint.
        const bool opening = *hint == AddFriendState::kOpening;
        hint_->setObjectName(opening ? QStringLiteral("addSearch-opening") : QStringLiteral("addSearch-hit"));
        setAddFriendColour(hint_, opening ? screens_.theme.colours().textSecondary : QColor::fromRgba(kAddFriendHitColour));
        setAddFriendText(hint_, *hint);
        hint_->show();
    } else {
        hint_->setObjectName(QString());
        hint_->hide();
    }
    // While a search runs the area shows the indicator alone.
    loading_->setVisible(s.searching());
    ownCard_->setVisible(!s.searching());
    error_->setVisible(!s.searching() && s.error());
    // Without an error the old text stays in the label, which is hidden by then.
    if (s.error())
        setAddFriendText(error_, *s.error());
    teamCard_->setVisible(!s.searching() && s.team());
    // The guide fills the place of a result, so it gives way to the indicator, a team or an error.
    guide_->setVisible(!s.searching() && !s.team() && !s.error());
    renderTeam();
    renderOwnCard();
}

// Without a team it returns at once and leaves the last team's texts in place; render() has hidden
// the card already.
void AddFriendPage::renderTeam()
{
    const std::optional<TeamLookup> &team = state_->team();
    if (!team)
        return;
    const QString name = state_->teamName();
    setAddFriendText(teamName_, name);
    setAddFriendText(teamCount_, QString::number(team->memberCount) + QStringLiteral(" 人"));
    const QString initial = name.trimmed().isEmpty() ? QStringLiteral("?") : addFriendInitial(name);
    const std::optional<QString> icon =
        screens_.client ? friendFaceUrl(*screens_.client, std::optional<QString>(team->icon)) : std::nullopt;
    // The key holds just what the picture depends on: initial, line break, icon address. Team
    // "Alpha" without an icon gives "A" and a line break. A render that only changes the
    // submitting state finds the same key and keeps the avatar instead of building it anew.
    const QString made = initial + u'\n' + icon.value_or(QString());
    if (!teamAvatar_ || teamAvatarFor_ != made) {
        teamAvatarFor_ = made;
        replaceAddFriendAvatar(teamHead_, teamAvatar_, friendAvatar(screens_.theme, 40, initial, icon, screens_.faces));
    }
    const bool submitting = state_->submitting();
    const QString label = submitting ? QStringLiteral("提交中") : QStringLiteral("申请入群");
    // The two labels differ in width, so the layout has to be asked again after a change; an
    // unchanged label skips that work.
    if (apply_->text() != label) {
        apply_->setText(label);
        apply_->setAccessibleName(label);
        apply_->updateGeometry();
    }
    apply_->setAction(submitting ? std::function<void()>() : [this] { state_->applyTeam(); });
}

void AddFriendPage::renderOwnCard()
{
    const QString name = state_->displayName();
    setAddFriendText(ownName_, name);
    const std::optional<QString> account = state_->accountLine();
    ownAccount_->setVisible(bool(account));
    setAddFriendText(ownAccount_, account ? QStringLiteral("账号：") + *account : QString());
    // The payload comes from the session's accid and not from the profile, so the code is there
    // before the profile loads and does not depend on that call succeeding.
    qr_->setPayload(state_->qrData());
    const std::optional<ProfileInfo> &profile = state_->profile();
    // Both checks are needed before the dereferences: the profile is absent until loaded, and the
    // screens may carry no client. Either way the avatar falls back to the initial.
    const std::optional<QString> face =
        profile && screens_.client ? friendFaceUrl(*screens_.client, profile->avatarUrl) : std::nullopt;
    const QString initial = addFriendInitial(name);
    const QString made = initial + u'\n' + face.value_or(QString());
    // The same scheme as for the team: rebuild on the first render or when initial or picture
    // changed, typically once more when the profile arrives.
    if (!ownAvatar_ || ownAvatarFor_ != made) {
        ownAvatarFor_ = made;
        replaceAddFriendAvatar(ownHead_, ownAvatar_, friendAvatar(screens_.theme, 40, initial, face, screens_.faces));
    }
}

} // namespace orvane
