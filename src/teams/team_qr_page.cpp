/*
 * Shows a team's join code on a white card that can be saved as a picture, and lets permitted
 * users share the team as a chat card. The constructor builds the card through buildCard, hands it
 * to a QrSaveSlot that forms the page body, and then fills in pictures. Pictures come from the
 * shared FriendFaces object: takePictures runs once at the start and again whenever something
 * arrives. Sharing builds a ChatCard from the same inputs and passes it to the common card sharing
 * flow.
 */
#include "teams/team_qr_page.h"

#include "core/base/ovix_qr.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "teams/qr_save_slot.h"
#include "teams/team_picker_page.h"
#include "ui/kit/avatar.h"
#include "ui/kit/qr_code_card.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kTeamQrSide = 240;

// The white block the code, avatar and name sit on.
class TeamQrCardBlock final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath block;
        block.addRoundedRect(QRectF(rect()), 12, 12);
        // The white is fixed and not taken from the palette, so the card looks the same under
        // every theme.
        painter.fillPath(block, Qt::white);
    }
};

// The title bar's share mark: three linked dots.
class TeamQrShareButton final : public QAbstractButton
{
public:
    explicit TeamQrShareButton(QColor colour, QWidget *parent = nullptr) : QAbstractButton(parent), colour_(colour)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // In a 40 by 40 button the centre is (20, 20), which puts the dots at (25, 14), (14, 20)
        // and (25, 26).
        const QPointF centre = QRectF(rect()).center();
        const QPointF top = centre + QPointF(5, -6);
        const QPointF left = centre + QPointF(-6, 0);
        const QPointF bottom = centre + QPointF(5, 6);
        painter.setPen(QPen(colour_, 1.6));
        painter.drawLine(left, top);
        painter.drawLine(left, bottom);
        // The dots come after the lines so that they cover the line ends, and without a pen so
        // that an outline does not enlarge their 2.8 radius.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        for (const QPointF &dot : {top, left, bottom})
            painter.drawEllipse(dot, 2.8, 2.8);
    }

private:
    QColor colour_;
};

} // namespace

// The base class is initialised before inputs_, so the theme is read while inputs is still intact;
// after that only inputs_ may be used.
TeamQrPage::TeamQrPage(TeamQrInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("teamQrPage"));
    const OvixTheme &theme = inputs_.screens.theme;
    auto *bar = new FriendPageBar(theme, QStringLiteral("群二维码"), QStringLiteral("teamQr-title"));
    // A user who may not share gets no button at all, not a disabled one.
    if (inputs_.canShareCard) {
        share_ = new TeamQrShareButton(theme.topBar.foreground);
        share_->setObjectName(QStringLiteral("teamShareCard"));
        share_->setToolTip(QStringLiteral("推荐（分享）名片"));
        share_->setAccessibleName(QStringLiteral("推荐（分享）名片"));
        connect(share_, &QAbstractButton::clicked, this, [this] { share(); });
        bar->setTrailing(share_);
    }
    setAppBar(bar);

    // buildCard runs as part of this call and creates avatar_, so it has to come before the first
    // takePictures.
    slot_ = new QrSaveSlot(theme, qrAlbumFileName(inputs_.teamId, true), buildCard(), QStringLiteral("teamQrSave"),
                           inputs_.save);
    setBody(qrSaveSlotBody(slot_));

    // The signal covers pictures that arrive later; the direct call covers those the faces object
    // can give right away.
    if (FriendFaces *faces = inputs_.screens.faces) {
        connect(faces, &FriendFaces::arrived, this, [this] { takePictures(); });
        takePictures();
    }
}

QString TeamQrPage::data() const
{
    return ovixJoinQrData(inputs_.teamId);
}

QString TeamQrPage::shownName() const
{
    // A name such as "  " trims to empty and becomes "群聊", both on the card and in the shared chat
    // card.
    const QString name = inputs_.name.trimmed();
    return name.isEmpty() ? QStringLiteral("群聊") : name;
}

QWidget *TeamQrPage::buildCard()
{
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    card_ = new TeamQrCardBlock;
    card_->setObjectName(QStringLiteral("teamQrCard"));
    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    code_ = new QrCodeCard(kTeamQrSide, 0);
    code_->setObjectName(QStringLiteral("teamQrCode"));
    // The code's content depends on the team id alone, so it is set once and a different name or
    // avatar would not alter it.
    code_->setPayload(data());
    column->addWidget(code_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    avatar_ = new OvixTeamAvatar(theme, 64, inputs_.faces, inputs_.avatarImage, true);
    avatar_->setObjectName(QStringLiteral("teamQrAvatar"));
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    QLabel *name = friendLabel(theme, shownName(), 17, colours.textPrimary, QStringLiteral("teamQrName"));
    // Starts from the label's own font so that only the weight changes and the size set by
    // friendLabel remains.
    QFont font = name->font();
    font.setWeight(QFont::Medium);
    name->setFont(font);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    column->addWidget(name);
    column->addSpacing(12);
    QLabel *hint = friendLabel(theme, QStringLiteral("扫一扫上面的二维码，加入群聊"), 12, colours.textSecondary,
                               QStringLiteral("teamQrHint"));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    return card_;
}

// Safe to repeat: each run asks for every picture again, sets those that are there and skips the
// rest, which get another chance at the next arrival.
void TeamQrPage::takePictures()
{
    FriendFaces *faces = inputs_.screens.faces;
    if (!faces || !avatar_)
        return;
    if (inputs_.avatarImage) {
        if (const std::optional<QPixmap> picture = faces->picture(*inputs_.avatarImage))
            avatar_->setPicture(*picture);
    }
    // Goes through the avatar's own face list, because the index found here is the one handed to
    // setFacePicture.
    const QList<TeamAvatarFace> &shown = avatar_->faces();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!shown.at(i).imageUrl)
            continue;
        if (const std::optional<QPixmap> picture = faces->picture(*shown.at(i).imageUrl))
            avatar_->setFacePicture(int(i), *picture);
    }
}

QCoro::Task<void> TeamQrPage::share()
{
    // Tests the permission itself, so a call that does not come from the button still shares
    // nothing for a user who may not.
    if (!inputs_.canShareCard)
        co_return;
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = inputs_.teamId;
    card.name = shownName();
    // The card carries the avatar as the server gave it, not the absolute address this page uses
    // for display.
    card.avatar = inputs_.rawAvatar;
    // The report may be called after the page has closed. It holds a guarded pointer and its own
    // copy of the theme, so it neither touches a destroyed page nor reads inputs_.
    const QPointer<TeamQrPage> self(this);
    const OvixTheme theme = inputs_.screens.theme;
    CardShareReport report = [self, theme](const QString &text) {
        if (self)
            showFriendSnack(self, text, theme);
    };
    // A picker supplied with the inputs takes precedence; otherwise the team picker page is
    // pushed.
    CardSharePickTeam pickTeam = inputs_.pickTeam ? inputs_.pickTeam : pickTeamWith(inputs_.screens);
    co_await recommendShareCard(std::move(card), QPointer<QWidget>(this), inputs_.screens, std::move(report),
                                std::move(pickTeam));
}

} // namespace orvane
