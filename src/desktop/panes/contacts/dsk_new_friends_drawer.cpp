/*
 * Builds the card of a single friend request once, in the constructor, and never updates it: a
 * change of state is shown by making another drawer. User actions go straight to the controller,
 * closeDrawer() for the close button, the scrim and Esc, and decide() for the two buttons. The
 * drawer does not own the controller, which must outlive it. The small helpers return widgets
 * without a parent, and the layout they are added to hands them to the widget tree.
 */
#include "desktop/panes/contacts/dsk_new_friends_drawer.h"

#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/contacts/dsk_friend_request_banner_model.h"
#include "desktop/panes/contacts/dsk_new_friends_controller.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

QFont dskDrawerFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

QLabel *dskDrawerLabel(const QString &text, const QString &key, int pixelSize, QRgb colour, bool bold = false)
{
    auto *label = new QLabel(text);
    if (!key.isEmpty())
        label->setObjectName(key);
    // The text may be a name or remark typed by another user. QLabel would otherwise detect rich
    // text and render "<b>x</b>" as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(dskDrawerFont(pixelSize, bold));
    QPalette palette = label->palette();
    // fromRgba keeps the top byte as alpha, so colours passed in must carry it: 0xFF is opaque.
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

// "备注", "来源", "申请时间": a grey caption and its value on one line.
QWidget *dskDrawerLine(const QString &caption, const QString &value, const QString &key)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QLabel *name = dskDrawerLabel(caption, QString(), 13, 0xFF8A8A8F);
    // One fixed caption width makes the values of all lines start at the same x, 64 + 12 = 76.
    name->setFixedWidth(64);
    row->addWidget(name);
    QLabel *text = dskDrawerLabel(value, key, 13, 0xFF1F1F1F);
    text->setWordWrap(true);
    text->setAccessibleName(value);
    row->addWidget(text, 1);
    return line;
}

// A painted close button that runs a callback. It emits no signal of its own, so it needs no
// Q_OBJECT.
class DskDrawerClose final : public QWidget
{
public:
    explicit DskDrawerClose(std::function<void()> action) : action_(std::move(action))
    {
        setObjectName(QStringLiteral("dsk-friend-card-close"));
        setToolTip(QStringLiteral("关闭"));
        setAccessibleName(QStringLiteral("关闭"));
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 16 px glyph is centred in the 28 px widget: 6 + 16 + 6.
        paintDskGlyph(painter, DskGlyph::kClose, QRectF(6, 6, 16, 16), QColor::fromRgba(0xFF8A8A8F));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && action_)
            action_();
    }

private:
    std::function<void()> action_;
};

} // namespace

// item is read only while the card is being built; no reference to it is kept, so the caller may
// pass a temporary copy.
DskNewFriendsDrawer::DskNewFriendsDrawer(DskNewFriendsController *controller, const FriendRequestItem &item,
                                         QWidget *parent)
    : QWidget(parent), controller_(controller), card_(new QWidget(this))
{
    setObjectName(QStringLiteral("dsk-friend-card-scrim"));
    // Without a focus policy and the focus itself, key presses such as Esc would not reach
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    card_->setObjectName(QStringLiteral("dsk-friend-card"));
    // A plain QWidget child paints no background by default, and the scrim would show through the
    // card.
    card_->setAutoFillBackground(true);
    QPalette cardPalette = card_->palette();
    cardPalette.setColor(QPalette::Window, Qt::white);
    card_->setPalette(cardPalette);

    auto *scroll = new QScrollArea(card_);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long remarks wrap, and a card too tall for the
    // window scrolls.
    scroll->setWidgetResizable(true);
    scroll->setPalette(cardPalette);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->addWidget(dskDrawerLabel(QStringLiteral("名片预览"), QString(), 15, 0xFF1F1F1F, true));
    head->addStretch(1);
    // Capturing this is sound because the button is a descendant of the drawer and dies with it.
    head->addWidget(new DskDrawerClose([this] { controller_->closeDrawer(); }));
    column->addLayout(head);

    const QString name = controller->cardNameOf(item);
    AvatarSpec spec;
    spec.size = 56;
    spec.name = name;
    spec.imageUrl = item.avatarUrl;
    auto *avatar = new OvixAvatar(ovixSnowTheme(), spec);
    avatar->setObjectName(QStringLiteral("dsk-friend-card-avatar"));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    QLabel *nameLabel = dskDrawerLabel(name, QStringLiteral("dsk-friend-card-name"), 17, 0xFF1F1F1F, true);
    nameLabel->setAccessibleName(name);
    nameLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(nameLabel);

    // A remark of blanks only counts as none, and its line is left out.
    const QString remark = item.remark.value_or(QString()).trimmed();
    if (!remark.isEmpty())
        column->addWidget(dskDrawerLine(QStringLiteral("备注"), remark, QStringLiteral("dsk-friend-card-remark")));
    column->addWidget(dskDrawerLine(QStringLiteral("来源"), QStringLiteral("未记录"),
                                    QStringLiteral("dsk-friend-card-source")));
    column->addWidget(dskDrawerLine(QStringLiteral("申请时间"), dskFriendRequestWhen(item.createdAt),
                                    QStringLiteral("dsk-friend-card-time")));

    // decide() makes the same status check, so buttons on a settled request would do nothing.
    if (item.status == QLatin1String("pending")) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        const OvixTheme theme = ovixSnowTheme();
        OvixButtonLook rejectLook;
        rejectLook.variant = OvixButtonVariant::outlined;
        rejectLook.expand = true;
        auto *reject = new OvixButton(theme, QStringLiteral("拒绝"), rejectLook);
        reject->setKey(QStringLiteral("dsk-friend-card-reject"));
        OvixButtonLook acceptLook;
        acceptLook.expand = true;
        auto *accept = new OvixButton(theme, QStringLiteral("通过"), acceptLook);
        accept->setKey(QStringLiteral("dsk-friend-card-accept"));
        // While a decision is running the buttons get no action. They are not enabled later in
        // place: the next changed() leads the pane to build a new drawer with live ones.
        if (!controller->busy()) {
            // The lambda captures the controller, not this, because decide() emits changed()
            // before it first waits and the pane then schedules this drawer for deletion. The
            // returned task is dropped; the coroutine runs on without it.
            reject->setAction([controller] { controller->decide(false); });
            accept->setAction([controller] { controller->decide(true); });
        }
        buttons->addWidget(reject, 1);
        buttons->addWidget(accept, 1);
        column->addSpacing(8);
        column->addLayout(buttons);
    }
    column->addStretch(1);
    // Set only once the layout is filled, as QScrollArea expects; the scroll area takes ownership
    // of content.
    scroll->setWidget(content);
    auto *cardColumn = new QVBoxLayout(card_);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(scroll);
}

void DskNewFriendsDrawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Alpha 102 of 255 is 40 %, so the list stays visible underneath.
    painter.fillRect(rect(), QColor(0, 0, 0, 102));
}

// Qt hands a release that a child ignores on to its parent, with the position mapped. The geometry
// test therefore keeps a click on a blank part of the card from closing it.
void DskNewFriendsDrawer::mouseReleaseEvent(QMouseEvent *event)
{
    // Clicks on the card stop there; what arrives here hit the scrim.
    if (event->button() == Qt::LeftButton && !card_->geometry().contains(event->position().toPoint()))
        controller_->closeDrawer();
}

void DskNewFriendsDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        controller_->closeDrawer();
        return;
    }
    // Other keys go to the base class, which ignores them so that a parent can handle them.
    QWidget::keyPressEvent(event);
}

void DskNewFriendsDrawer::resizeEvent(QResizeEvent *)
{
    // No layout manages the card, so it is placed by hand: at width 1000 it starts at x = 680 and
    // fills the height.
    card_->setGeometry(width() - kCardWidth, 0, kCardWidth, height());
}

} // namespace orvane
