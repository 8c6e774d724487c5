/*
 * Edits the text of one phrase, holds it to a length limit and closes with the result. Each text
 * change runs limitText and then fitHeight, so the height is measured on text that has already
 * been cut. Saving trims the text and gives it to the page stack as the route's result, which
 * resultText turns back into an optional string for whoever pushed the page.
 */
#include "phrases/common_phrase_text_page.h"

#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "phrases/common_phrase.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

CommonPhraseTextPage::CommonPhraseTextPage(std::optional<QString> initial, OvixTheme theme, QWidget *parent)
    : OvixScaffold(theme, parent), theme_(theme)
{
    setObjectName(QStringLiteral("phrase-text-page"));
    const bool adding = !initial.has_value();
    bar_ = new FriendPageBar(theme_, adding ? QStringLiteral("添加文字话术") : QStringLiteral("编辑话术"),
                             QStringLiteral("phrase-text-title"));
    OvixButton *save = friendTextButton(theme_, QStringLiteral("保存"), QStringLiteral("phrase-text-save"));
    save->setAction([this] { this->save(); });
    bar_->setTrailing(save);
    setAppBar(bar_);

    const SkinPalette &colours = theme_.colours();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    QLabel *label = friendLabel(theme_, QStringLiteral("话术内容"), 14, colours.textSecondary,
                                QStringLiteral("phrase-text-label"));
    column->addWidget(label);
    field_ = new QPlainTextEdit(body);
    field_->setObjectName(QStringLiteral("phrase-text-field"));
    field_->setAccessibleName(QStringLiteral("话术内容"));
    // Tab moves on to the next widget instead of typing a tab character into the phrase.
    field_->setTabChangesFocus(true);
    QFont font = field_->font();
    font.setPixelSize(16);
    field_->setFont(font);
    QPalette fieldColours = field_->palette();
    fieldColours.setColor(QPalette::Base, colours.surface);
    fieldColours.setColor(QPalette::Text, colours.textPrimary);
    field_->setPalette(fieldColours);
    field_->setPlainText(initial.value_or(QString()));
    field_->moveCursor(QTextCursor::End);
    label->setBuddy(field_);
    column->addWidget(field_);
    counter_ = friendLabel(theme_, QString(), 12, colours.textHint, QStringLiteral("phrase-text-counter"));
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);
    column->addStretch(1);
    setBody(body);

    // Connected after the initial text is set, so that text does not reach this handler; the two
    // direct calls below deal with it.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        limitText();
        fitHeight();
    });
    limitText();
    fitHeight();
}

void CommonPhraseTextPage::showEvent(QShowEvent *event)
{
    OvixScaffold::showEvent(event);
    // Focus waits for the next turn of the event loop, after the show has been handled. With the
    // field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

void CommonPhraseTextPage::limitText()
{
    // setPlainText below emits textChanged at once and re-enters this method; the flag ends that
    // inner call, and the outer one writes the counter.
    if (limiting_)
        return;
    QString text = field_->toPlainText();
    if (text.size() > kCommonPhraseMaxLength) {
        limiting_ = true;
        // Cut at a whole character: never half of a surrogate pair.
        qsizetype keep = kCommonPhraseMaxLength;
        // With a limit of 10, a high surrogate at index 9 would lose its partner at index 10, so 9
        // units are kept.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
        field_->setPlainText(text);
        field_->moveCursor(QTextCursor::End);
        limiting_ = false;
    }
    counter_->setText(QString::number(text.size()) + QLatin1Char('/') + QString::number(kCommonPhraseMaxLength));
}

void CommonPhraseTextPage::fitHeight()
{
    const QFontMetrics metrics(field_->font());
    const int frame = 2 * field_->frameWidth() + int(2 * field_->document()->documentMargin());
    // For a plain text edit the document height counts lines, wrapped ones included, not pixels.
    // Three lines give the minimum of 6; 20 give 16, and the field scrolls.
    const int lines = std::clamp(field_->document()->lineCount() > 0
                                     ? int(field_->document()->size().height())
                                     : 1,
                                 kMinLines, kMaxLines);
    field_->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

void CommonPhraseTextPage::save()
{
    const QString text = field_->toPlainText().trimmed();
    if (text.isEmpty()) {
        showFriendSnack(this, kCommonPhraseEmptyInput, theme_);
        return;
    }
    // Without a route or a stack nothing is closed and the page stays open.
    PageRoute *route = PageRoute::of(this);
    if (route && route->stack())
        route->stack()->remove(route, QVariant(text));
}

std::optional<QString> CommonPhraseTextPage::resultText(const QVariant &result)
{
    // The type is checked because toString would also convert other values: a variant holding the
    // number 5 gives none, not "5".
    if (!result.isValid() || result.typeId() != QMetaType::QString)
        return std::nullopt;
    return result.toString();
}

} // namespace orvane
