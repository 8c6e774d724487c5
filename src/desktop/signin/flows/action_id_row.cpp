/*
 * Shows an action number beside a copy button, with a help line underneath. Construction,
 * setActionId() and copy() each update the stored state first and then call render(), which
 * derives the visible texts from it, so the number and the button caption follow one source.
 * render() dereferences text_ and copy_, so the constructor may call it only once both exist.
 */
#include "desktop/signin/flows/action_id_row.h"

#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/auth_text_button.h"
#include "desktop/signin/flows/signin_label.h"
#include "desktop/signin/flows/verify_code_labels.h"
#include "ui/theme/ovix_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

ActionIdRow::ActionIdRow(const OvixTheme &theme, qint64 actionId, QWidget *parent)
    : QWidget(parent), actionId_(actionId)
{
    setObjectName(QStringLiteral("actionIdRow"));
    const SkinPalette &colours = theme.colours();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    text_ = signinLabel(theme.font(OvixTextRole::bodyMedium), colours.textPrimary, QStringLiteral("actionIdText"), this);
    // The number stays on one line; the stretch of 1 gives it the width the button leaves over.
    text_->setWordWrap(false);
    line->addWidget(text_, 1);
    copy_ = authTextButton(theme, QStringLiteral("复制"), QStringLiteral("actionIdCopy"), this);
    copy_->setAction([this] { copy(); });
    line->addWidget(copy_);
    column->addLayout(line);

    QFont small = theme.font(OvixTextRole::bodySmall);
    small.setPixelSize(12);
    auto *help = signinLabel(small, colours.textSecondary, QString(), this);
    help->setText(kActionIdHelpText);
    column->addWidget(help);
    render();
}

void ActionIdRow::setActionId(qint64 actionId)
{
    actionId_ = actionId;
    render();
}

void ActionIdRow::copy()
{
    // The clipboard takes the text at once here; the label follows.
    QGuiApplication::clipboard()->setText(formatActionId(actionId_));
    copyLabel_ = QStringLiteral("已复制");
    render();
}

void ActionIdRow::render()
{
    text_->setText(QStringLiteral("行动编号 ") + formatActionId(actionId_));
    // copyLabel_ is empty until the first copy, so the caption falls back to "复制". The accessible
    // name is set with it so that a screen reader hears the same state.
    const QString label = copyLabel_.value_or(QStringLiteral("复制"));
    copy_->setText(label);
    copy_->setAccessibleName(label);
}

} // namespace orvane
