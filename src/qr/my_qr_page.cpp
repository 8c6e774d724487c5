/*
 * Shows the user's own add-friend code on a white card that can be saved as an image. openMyQrPage
 * checks the session, gathers the inputs and pushes the page; the constructor then builds the card
 * and hands it to the save slot, which becomes the page body. The code's text comes from data(),
 * so the drawn code and what callers read there agree.
 */
#include "qr/my_qr_page.h"

#include "core/base/ovix_qr.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/qr_code_card.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The white block the code and the lines under it sit on.
class MyQrCardBlock final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The fill is white whatever the theme, which keeps a light ground behind the code. The
    // corners outside the 12-pixel rounding stay unpainted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath block;
        block.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(block, Qt::white);
    }
};

} // namespace

// The base class is initialised before inputs_, so the theme is read before the inputs are moved
// away. The body must use inputs_, not the moved-from parameter.
MyQrPage::MyQrPage(MyQrInputs inputs, QWidget *parent) : OvixScaffold(inputs.screens.theme, parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("myQrPage"));
    const OvixTheme &theme = inputs_.screens.theme;
    setAppBar(new FriendPageBar(theme, QStringLiteral("我的二维码"), QStringLiteral("myQr-title")));
    // buildCard runs while the slot's arguments are evaluated, so it must not use slot_, which is
    // still null then.
    slot_ = new QrSaveSlot(theme, qrAlbumFileName(inputs_.accid, false), buildCard(), QStringLiteral("myQrSave"),
                           inputs_.save);
    setBody(qrSaveSlotBody(slot_));
}

QString MyQrPage::data() const { return ovixAddQrData(inputs_.accid); }

QWidget *MyQrPage::buildCard()
{
    const OvixTheme &theme = inputs_.screens.theme;
    const SkinPalette &colours = theme.colours();
    card_ = new MyQrCardBlock;
    card_->setObjectName(QStringLiteral("myQrCard"));
    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 24, 20);
    // With no default spacing, the gaps are just the explicit ones, and a missing account line
    // takes its own gap of 6 with it.
    column->setSpacing(0);
    auto *code = new QrCodeCard(kCodeSide, 0);
    code->setObjectName(QStringLiteral("myQrCode"));
    code->setPayload(data());
    column->addWidget(code, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    QLabel *name = friendLabel(theme, inputs_.name, 17, colours.textPrimary, QStringLiteral("myQrName"));
    // Starting from the label's own font changes the weight and keeps the size set above.
    QFont font = name->font();
    font.setWeight(QFont::Medium);
    name->setFont(font);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    column->addWidget(name);
    // No account line and a blank one are treated alike: neither adds a row.
    const QString line = inputs_.accountLine.value_or(QString()).trimmed();
    if (!line.isEmpty()) {
        column->addSpacing(6);
        QLabel *account = friendLabel(theme, QStringLiteral("账号：") + line, 12, colours.textHint,
                                      QStringLiteral("myQrAccountLine"));
        account->setAlignment(Qt::AlignCenter);
        column->addWidget(account);
    }
    column->addSpacing(12);
    QLabel *hint = friendLabel(theme, QStringLiteral("扫一扫上面的二维码，加我为好友"), 12, colours.textSecondary,
                               QStringLiteral("myQrHint"));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    return card_;
}

void openMyQrPage(const FriendScreens &screens, QWidget *from, const QString &name,
                  const std::optional<QString> &accountLine)
{
    const QString accid = screens.session.accid.trimmed();
    // Without an account id there is nothing to encode, so no page opens.
    if (accid.isEmpty())
        return;
    // The save member is left at its default here.
    MyQrInputs mine;
    mine.screens = screens;
    mine.accid = accid;
    mine.name = name.trimmed().isEmpty() ? QStringLiteral("我") : name.trimmed();
    mine.accountLine = accountLine;
    pushFriendPage(screens, from, new MyQrPage(std::move(mine)), QStringLiteral("myQr"));
}

} // namespace orvane
