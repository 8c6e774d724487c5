/*
 * Builds the widgets the notice pages share: a title bar that may gain a back control once shown,
 * a loading pane, a message pane with a retry button, and the label factory both panes use. Each
 * pane centres its content by putting a stretch above and below it. The message pane starts with
 * an empty text, so setMessage() has to be called before it tells anything.
 */
#include "notices/pages/ops_notice_page_parts.h"

#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

OpsNoticeTitleBar::OpsNoticeTitleBar(const OvixTheme &theme, const QString &title, bool backAllowed, QWidget *parent)
    : OvixTopBar(theme, title, parent), backAllowed_(backAllowed)
{
}

void OpsNoticeTitleBar::showEvent(QShowEvent *event)
{
    OvixTopBar::showEvent(event);
    // Only once the page is on its stack is it known whether there is a page beneath.
    if (backAllowed_ && !back_ && appBarHasPageToReturnTo(this)) {
        // back_ being set keeps a later show from adding a second control. While it is null, each
        // further show checks the stack again.
        back_ = new AppBarBackButton;
        setLeading(back_);
    }
}

OpsNoticeLoadingPane::OpsNoticeLoadingPane(const OvixTheme &theme, const QString &key, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *spinner = new OvixLoading(theme.colours(), OvixLoadingSize::medium);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    QLabel *text = opsNoticeLabel(theme, QStringLiteral("加载中"), 13, theme.colours().textSecondary);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
}

OpsNoticeMessagePane::OpsNoticeMessagePane(const OvixTheme &theme, const QString &retryKey,
                                           std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->addStretch(1);
    // Made without text or key; setMessage() supplies both.
    text_ = opsNoticeLabel(theme, QString(), 14, theme.colours().textSecondary);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    column->addWidget(text_);
    column->addSpacing(16);
    retry_ = new OvixButton(theme, QStringLiteral("重试"), OvixButtonLook{OvixButtonVariant::filled});
    retry_->setKey(retryKey);
    retry_->setAccessibleName(QStringLiteral("重试"));
    // The action is fixed here, so every message set later shares the same retry.
    retry_->setAction(std::move(retry));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void OpsNoticeMessagePane::setMessage(const QString &text, const QString &key, const QColor &colour)
{
    // The one label serves all states, so after a change of state it is no longer found by the
    // earlier key.
    text_->setObjectName(key);
    text_->setText(text);
    text_->setAccessibleName(text);
    // Changes a copy of the palette and sets it back; the label's other colour roles stay as they
    // were.
    QPalette colours = text_->palette();
    colours.setColor(QPalette::WindowText, colour);
    text_->setPalette(colours);
}

QLabel *opsNoticeLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                       const QString &key)
{
    auto *label = new QLabel(text);
    // The QLabel default guesses whether a text is rich text. Plain text shows "<b>x</b>" as
    // typed, and this also holds for texts set later.
    label->setTextFormat(Qt::PlainText);
    if (!key.isEmpty())
        label->setObjectName(key);
    QFont font = theme.font(OvixTextRole::bodyMedium);
    // Replaces the size of the theme's font role; its family and weight are kept.
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    // The label has no parent yet. The panes give it one by adding it to their layout; another
    // caller has to do the same or delete it.
    return label;
}

} // namespace orvane
