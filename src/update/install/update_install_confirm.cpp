/*
 * Asks the user whether to install a downloaded package, as a dialog over a window, and returns
 * the answer as an awaitable bool. Buttons, Esc and clicks beside the card all end in answer(),
 * which emits the result once and closes the dialog. askOver stores that result and resumes when
 * the dialog has closed. No window, a window that goes away, or a close without an answer counts
 * as a no.
 */
#include "update/install/update_install_confirm.h"

#include "core/async/signal_once.h"
#include "core/transport/errors.h"
#include "ui/kit/ovix_button.h"
#include "ui/window/window_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace orvane {
namespace {

QLabel *confirmLabel(const QString &text, const QString &key, const QFont &font, const QColor &colour)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    // The version and the file name come from the update service: shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// The scrim is black with alpha 102 of 255, which is 40 % opaque.
UpdateInstallConfirmDialog::UpdateInstallConfirmDialog(QWidget *over, const QString &version, const QString &fileName,
                                                       const OvixTheme &theme)
    : OvixScrimDialog(over, QColor(0, 0, 0, 102), theme.colours().surface, theme.colours().outline, kCornerRadius)
{
    setObjectName(QStringLiteral("updateConfirm"));
    setAccessibleName(QStringLiteral("安装新版本"));
    setFocusPolicy(Qt::StrongFocus);
    const SkinPalette &colours = theme.colours();
    // fitCard reads the card's layout without a null check, so the column must be installed before
    // the card is first fitted.
    auto *column = new QVBoxLayout(card());
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    QFont titleFont = theme.font(OvixTextRole::titleMedium);
    titleFont.setWeight(QFont::DemiBold);
    column->addWidget(confirmLabel(QStringLiteral("安装新版本"), QStringLiteral("updateConfirmTitle"), titleFont,
                                   colours.textPrimary));
    column->addWidget(confirmLabel(QStringLiteral("版本 ") + version, QStringLiteral("updateConfirmVersion"),
                                   theme.font(OvixTextRole::bodyMedium), colours.textPrimary));
    column->addWidget(confirmLabel(QStringLiteral("安装包 ") + fileName, QStringLiteral("updateConfirmFile"),
                                   theme.font(OvixTextRole::bodySmall), colours.textSecondary));
    column->addWidget(confirmLabel(QStringLiteral("已通过校验。系统的软件安装程序会请你确认并输入管理员密码。"),
                                   QStringLiteral("updateConfirmHint"), theme.font(OvixTextRole::bodySmall),
                                   colours.textSecondary));
    column->addSpacing(6);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    no_ = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    no_->setKey(QStringLiteral("updateConfirmNo"));
    no_->setAction([this] { answer(false); });
    yes_ = new OvixButton(theme, QStringLiteral("安装"), OvixButtonLook{OvixButtonVariant::filled});
    yes_->setKey(QStringLiteral("updateConfirmYes"));
    yes_->setAction([this] { answer(true); });
    buttons->addWidget(no_);
    buttons->addWidget(yes_);
    column->addLayout(buttons);
    present();
    // Focus sits on the dialog itself, not on a button, so Esc reaches keyPressEvent and a stray
    // Return does not install.
    setFocus();
}

void UpdateInstallConfirmDialog::answer(bool yes)
{
    if (answered_)
        return;
    // Set before the signal, so a slot that leads back into answer() cannot produce a second
    // answer.
    answered_ = true;
    // Emitted before finish(), because askOver must have the answer stored by the time closed
    // resumes it.
    Q_EMIT answered(yes);
    finish();
}

void UpdateInstallConfirmDialog::fitCard(QSize over)
{
    // 48 is left free across the window, within limits: 360 wide gives 312, 500 gives 400, and 200
    // gives 240, wider than the window itself.
    const int width = std::clamp(over.width() - 48, 240, 400);
    card()->setFixedWidth(width);
    // The labels wrap, so the height depends on the width just chosen; the size hint serves only
    // when the layout reports no height for that width.
    card()->setFixedHeight(card()->layout()->heightForWidth(width) > 0 ? card()->layout()->heightForWidth(width)
                                                                       : card()->sizeHint().height());
}

// A click beside the card, or Esc, is a no.
void UpdateInstallConfirmDialog::mousePressEvent(QMouseEvent *event)
{
    if (!card()->geometry().contains(event->position().toPoint()))
        answer(false);
    // Accepted wherever it lands, so the click does not travel on to the parent widget.
    event->accept();
}

void UpdateInstallConfirmDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        answer(false);
    // Other keys are swallowed too, which keeps the window's own key handling out of reach while
    // the dialog has focus.
    event->accept();
}

namespace {

// The arguments are taken by value because a coroutine outlives the call that started it;
// references could dangle after the first suspension.
QCoro::Task<bool> askOver(QPointer<QWidget> over, QString version, QString fileName)
{
    if (!over)
        co_return false;
    const WindowTheme *windowTheme = WindowTheme::of(over);
    auto *dialog = new UpdateInstallConfirmDialog(over, version, fileName,
                                                  windowTheme ? windowTheme->theme() : ovixSnowTheme());
    // Starts as a no, which is what a close without an answer returns. It is shared with the slot,
    // so the slot's write stays valid even if this coroutine's frame is gone before the dialog.
    auto yes = std::make_shared<bool>(false);
    QObject::connect(dialog, &UpdateInstallConfirmDialog::answered, dialog, [yes](bool answer) { *yes = answer; });
    try {
        co_await signalOnce(dialog, &UpdateInstallConfirmDialog::closed, dialog);
    } catch (const AbandonedError &) {
        co_return false; // the window went first
    }
    co_return *yes;
}

} // namespace

UpdateInstallConfirm updateInstallConfirmOver(std::function<QWidget *()> window)
{
    return [window = std::move(window)](QString version, QString fileName) {
        // window() is asked at each question, not when the function is made; an empty function
        // passes null, which askOver turns into a no.
        return askOver(window ? window() : nullptr, std::move(version), std::move(fileName));
    };
}

} // namespace orvane

#include "moc_update_install_confirm.cpp"
