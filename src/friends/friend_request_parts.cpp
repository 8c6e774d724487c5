/*
 * Builds the widgets around pending friend requests and paints the add-friend glyph. A running
 * answer is described by two flags, where accepting counts only while answering is true. They are
 * read once, when the widgets are built, so a change of state needs newly built ones. The banner
 * and the answer buttons come back without a parent, and the caller has to place or delete them.
 */
#include "friends/friend_request_parts.h"

#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvane {
namespace {

// The banner's pale green ground, with its corners rounded.
class FriendBannerGround final : public QWidget
{
public:
    explicit FriendBannerGround(QColor fill) : fill_(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QColor fill_;
};

// The pale green of the banner: the accent thinned over white.
QColor friendBannerFill(const SkinPalette &colours)
{
    QColor fill = colours.accent;
    // Only the alpha is lowered, so the shade seen depends on what lies behind the banner.
    fill.setAlphaF(0.12f);
    return fill;
}

} // namespace

FriendAddGlyphGeometry friendAddGlyphGeometry(double side)
{
    FriendAddGlyphGeometry g;
    // The line grows with the glyph but never gets thinner than 1.5: a side of 24 gives 2, and
    // below 18 the minimum applies.
    g.stroke = qMax(1.5, side / 12.0);
    const double headSide = side * 0.32;
    g.head = QRectF(side * 0.40 - headSide / 2, side * 0.16, headSide, headSide);
    // The box reaches down to 1.12 of the side, past the square, but only its upper half is drawn,
    // ending at 0.84. Its centre, at 0.40 across, lies under the head's.
    g.shoulders = QRectF(side * 0.12, side * 0.56, side * 0.56, side * 0.56);
    g.plusCentre = QPointF(side * 0.80, side * 0.40);
    g.plusArm = side * 0.12;
    return g;
}

FriendAddGlyphButton::FriendAddGlyphButton(QColor colour, int side, QWidget *parent)
    : QAbstractButton(parent), colour_(std::move(colour)), side_(side)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void FriendAddGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double side = qMin(width(), height());
    // The glyph takes 80% of the button and is centred: a 40 pixel button draws it at 32, moved in
    // by 4 on each side.
    const FriendAddGlyphGeometry g = friendAddGlyphGeometry(side * 0.8);
    painter.translate((width() - side * 0.8) / 2, (height() - side * 0.8) / 2);
    QColor colour = colour_;
    if (!isEnabled())
        colour.setAlphaF(0.4f);
    painter.setPen(QPen(colour, g.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(g.head);
    QPainterPath shoulders;
    // Qt counts angles counter-clockwise from three o'clock, so this starts at the left end, and
    // the sweep of -180 runs over the top to the right end. Without the move first, a line from
    // the origin would be joined on.
    shoulders.arcMoveTo(g.shoulders, 180);
    shoulders.arcTo(g.shoulders, 180, -180);
    painter.drawPath(shoulders);
    const QPointF c = g.plusCentre;
    painter.drawLine(QPointF(c.x() - g.plusArm, c.y()), QPointF(c.x() + g.plusArm, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - g.plusArm), QPointF(c.x(), c.y() + g.plusArm));
}

QWidget *friendRequestBanner(const OvixTheme &theme, const QString &name, bool answering, bool accepting,
                             std::function<void()> ignore, std::function<void()> view)
{
    const SkinPalette &colours = theme.colours();
    auto *host = new QWidget;
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(12, 12, 12, 4);
    auto *ground = new FriendBannerGround(friendBannerFill(colours));
    ground->setObjectName(QStringLiteral("friendsRequestBanner"));
    const QString text = name + QStringLiteral(" 请求添加你为朋友");
    ground->setAccessibleName(text);
    auto *line = new QHBoxLayout(ground);
    line->setContentsMargins(16, 6, 8, 6);
    line->setSpacing(4);
    QLabel *label = friendLabel(theme, text, 14, colours.textPrimary, QStringLiteral("friendsRequestBannerText"));
    // Ignoring the width hint keeps a long name from forcing the banner wider; the stretch of 1
    // then gives the text whatever the buttons leave.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(label, 1);
    OvixButton *ignoreButton = friendTextButton(theme, QStringLiteral("忽略"), QStringLiteral("friendsRequestBanner-ignore"),
                                                colours.textSecondary);
    // "忽略" is the row's "拒绝": it turns while that runs, and takes no tap while an accept does.
    if (answering && accepting)
        ignore = nullptr;
    // With accepting true the button does not turn, it merely has no action; with accepting false
    // it turns. "查看" stays usable in both cases.
    ignoreButton->setBusy(answering && !accepting);
    ignoreButton->setAction(std::move(ignore));
    line->addWidget(ignoreButton);
    OvixButton *viewButton = friendTextButton(theme, QStringLiteral("查看"), QStringLiteral("friendsRequestBanner-view"));
    viewButton->setAction(std::move(view));
    line->addWidget(viewButton);
    // Adding to the layout makes host the parent of ground, so deleting host frees the whole
    // banner.
    outer->addWidget(ground);
    return host;
}

QWidget *friendRequestGroupHeader(const OvixTheme &theme, const QString &label)
{
    // The label text is also part of the object name, so a changed wording changes the name the
    // header is found by.
    QLabel *header = friendLabel(theme, label, 13, theme.colours().textHint, QStringLiteral("friendRequestGroup-") + label);
    header->setContentsMargins(16, 14, 16, 6);
    return header;
}

QWidget *friendRequestAnswerButtons(const OvixTheme &theme, qint64 id, bool answering, bool accepting,
                                    std::function<void()> reject, std::function<void()> accept)
{
    // The request id goes into both buttons' keys, which keeps rows apart: id 42 gives
    // "friendRequest-reject-42" and "friendRequest-accept-42".
    const QString key = QString::number(id);
    auto *host = new QWidget;
    auto *line = new QHBoxLayout(host);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    OvixButton *rejectButton = friendTextButton(theme, QStringLiteral("拒绝"), QStringLiteral("friendRequest-reject-") + key,
                                                theme.colours().textSecondary);
    auto *acceptButton = new OvixButton(theme, QStringLiteral("同意"),
                                        OvixButtonLook{OvixButtonVariant::filled, OvixButtonSize::small});
    acceptButton->setKey(QStringLiteral("friendRequest-accept-") + key);
    acceptButton->setAccessibleName(QStringLiteral("同意"));
    // The call on its way holds both: the chosen one turns, the other takes no tap.
    if (answering) {
        rejectButton->setBusy(!accepting);
        acceptButton->setBusy(accepting);
        if (accepting)
            reject = nullptr;
        else
            accept = nullptr;
    }
    // The actions are handed over only after the block above, which may have emptied one of them;
    // set earlier, the button not chosen would keep its action.
    rejectButton->setAction(std::move(reject));
    acceptButton->setAction(std::move(accept));
    line->addWidget(rejectButton);
    line->addWidget(acceptButton);
    return host;
}

} // namespace orvane
