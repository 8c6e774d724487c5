/*
 * Builds a labelled input row from a spec and filters what is entered into it. The factories fill
 * in the spec; the row turns it into input method hints, an echo mode and a validator that holds
 * the effective filters. An edit goes through the validator first and then to textChanged, where
 * the row drops repeats, hands the accepted text back to the validator as the old text of the next
 * edit, and then calls onChanged. Return goes to onSubmitted and, on a row with the next action,
 * moves the focus on.
 */
#include "desktop/signin/flows/auth_field_row.h"

#include "desktop/signin/flows/auth_line_edit.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QValidator>
#include <algorithm>

namespace orvane {

// Leaves onSubmitted unset, so with the next action Return only moves the focus. A caller that
// passes done has to set onSubmitted on the returned spec for Return to do anything.
AuthFieldSpec authEmailFieldSpec(std::function<void(const QString &)> onChanged, AuthInputAction action)
{
    AuthFieldSpec spec;
    spec.key = QStringLiteral("authFieldRowEmail");
    spec.label = QStringLiteral("邮箱");
    spec.hint = QStringLiteral("请填写邮箱");
    spec.keyboardType = AuthKeyboard::email;
    spec.sensitive = true;
    spec.textInputAction = action;
    spec.onChanged = std::move(onChanged);
    return spec;
}

AuthFieldSpec authPasswordFieldSpec(std::function<void(const QString &)> onChanged,
                                    std::function<void(const QString &)> onSubmitted)
{
    AuthFieldSpec spec;
    spec.key = QStringLiteral("authFieldRowPassword");
    spec.label = QStringLiteral("密码");
    spec.hint = QStringLiteral("请填写密码");
    spec.obscure = true;
    spec.sensitive = true;
    spec.textInputAction = AuthInputAction::done;
    spec.onChanged = std::move(onChanged);
    spec.onSubmitted = std::move(onSubmitted);
    return spec;
}

AuthFieldSpec authDeviceCodeFieldSpec(std::function<void(const QString &)> onChanged,
                                      std::function<void(const QString &)> onSubmitted)
{
    AuthFieldSpec spec;
    spec.key = QStringLiteral("deviceVerifyCode");
    spec.label = QStringLiteral("验证码");
    spec.hint = QStringLiteral("6 位验证码");
    spec.keyboardType = AuthKeyboard::number;
    spec.maxLength = 6;
    spec.inputFormatters = {digitsOnlyInputFilter()};
    spec.textInputAction = AuthInputAction::done;
    spec.onChanged = std::move(onChanged);
    spec.onSubmitted = std::move(onSubmitted);
    return spec;
}

namespace {

// The old text plays no part. The comparison is with the ASCII range because QChar::isDigit() also
// accepts digits of other scripts: "a1２3", with a full-width 2, gives "13".
QString keepDigits(const QString &, const QString &newText)
{
    QString kept;
    for (const QChar c : newText) {
        if (c >= u'0' && c <= u'9')
            kept.append(c);
    }
    return kept;
}

// Runs the row's filters on every edit, typed or pasted, and keeps the caret after what
// survives of the text before it.
class AuthFilterValidator final : public QValidator
{
public:
    AuthFilterValidator(QList<AuthInputFilter> filters, QObject *parent)
        : QValidator(parent), filters_(std::move(filters))
    {
    }

    // Rewrites the edit in place instead of refusing it. The caret is found by filtering the text
    // left of it on its own: for "12 34" with the caret at 3 and the digit filter, "12 " keeps
    // "12", so the text becomes "1234" and the caret 2. The minimum keeps the caret inside the
    // text if a filter keeps more of the prefix alone than of the whole.
    State validate(QString &input, int &pos) const override
    {
        const QString filtered = applyAuthFilters(filters_, last_, input);
        if (filtered != input) {
            const QString before = applyAuthFilters(filters_, last_, input.left(pos));
            pos = int(std::min(before.size(), filtered.size()));
            input = filtered;
        }
        // QLineEdit emits returnPressed only while its validator answers Acceptable, so another
        // answer here would keep onSubmitted from running.
        return Acceptable;
    }

    // validate() is const and may run on text that does not end up as a change, so the old text is
    // set from outside, once the row has seen a real change.
    void remember(const QString &text) { last_ = text; }

private:
    QList<AuthInputFilter> filters_;
    QString last_;
};

Qt::InputMethodHints authHints(const AuthFieldSpec &spec)
{
    // Autocorrection, smart punctuation and spell checking stay off on every auth input.
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    if (spec.sensitive || spec.obscure)
        hints |= Qt::ImhSensitiveData;
    // Goes by the effective keyboard, not spec.keyboardType, so an obscured row gets the
    // hidden-text hint whatever keyboard its spec names.
    switch (authEffectiveKeyboard(spec)) {
    case AuthKeyboard::visiblePassword: hints |= Qt::ImhHiddenText; break;
    case AuthKeyboard::email: hints |= Qt::ImhEmailCharactersOnly; break;
    case AuthKeyboard::number: hints |= Qt::ImhDigitsOnly; break;
    case AuthKeyboard::text: break;
    }
    return hints;
}

} // namespace

const AuthInputFilter &digitsOnlyInputFilter()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid after
    // the call.
    static const AuthInputFilter filter = keepDigits;
    return filter;
}

AuthKeyboard authEffectiveKeyboard(const AuthFieldSpec &spec)
{
    if (spec.obscure)
        return AuthKeyboard::visiblePassword;
    return spec.keyboardType.value_or(AuthKeyboard::text);
}

QList<AuthInputFilter> authEffectiveFilters(const AuthFieldSpec &spec)
{
    QList<AuthInputFilter> filters;
    // An obscured row has the visible-password keyboard as its effective one, so it never gets the
    // e-mail filter, even with keyboardType set to email.
    if (spec.sensitive && authEffectiveKeyboard(spec) == AuthKeyboard::email)
        filters.append(emailInputFormatter());
    filters.append(spec.inputFormatters);
    // Last, as a length limit on what the filters kept: a pasted "654 321" still fills a
    // six-digit row.
    if (spec.maxLength) {
        // A negative limit becomes 0 because QString::left() returns the whole string for a
        // negative count, which would turn the limit off.
        const int limit = std::max(0, *spec.maxLength);
        filters.append([limit](const QString &, const QString &text) { return text.left(limit); });
    }
    return filters;
}

// Each filter gets the output of the one before it, but all get the same oldText. With the device
// code filters "65a 4321" becomes "654321" and then passes the limit of 6 unchanged; an empty list
// returns newText as it is.
QString applyAuthFilters(const QList<AuthInputFilter> &filters, const QString &oldText, const QString &newText)
{
    QString text = newText;
    for (const AuthInputFilter &filter : filters)
        text = filter(oldText, text);
    return text;
}

AuthFieldRow::AuthFieldRow(const OvixTheme &theme, AuthFieldSpec spec, QWidget *parent)
    : QWidget(parent), spec_(std::move(spec)), divider_(theme.colours().divider)
{
    const SkinPalette &colours = theme.colours();
    setObjectName(spec_.key);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QFont font = theme.font(OvixTextRole::bodyMedium);
    font.setPixelSize(kTextSize);

    auto *line = new QHBoxLayout(this);
    // The bottom pixel is kept free of children, which would otherwise cover the divider that
    // paintEvent() draws there.
    line->setContentsMargins(0, 0, 0, 1);
    line->setSpacing(0);

    label_ = new QLabel(spec_.label, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(font);
    label_->setFixedWidth(kLabelWidth);
    QPalette labelColours = label_->palette();
    labelColours.setColor(QPalette::WindowText, colours.textPrimary);
    label_->setPalette(labelColours);
    line->addWidget(label_);

    input_ = new AuthLineEdit(OvixColors::accent(), this);
    input_->setObjectName(spec_.key + QStringLiteral("Input"));
    input_->setAccessibleName(spec_.label);
    input_->setPlaceholderText(spec_.hint);
    input_->setFont(font);
    QPalette inputColours = input_->palette();
    inputColours.setColor(QPalette::Text, colours.textPrimary);
    inputColours.setColor(QPalette::PlaceholderText, colours.textHint);
    inputColours.setColor(QPalette::Base, Qt::transparent);
    inputColours.setColor(QPalette::Highlight, colours.accentSoft);
    inputColours.setColor(QPalette::HighlightedText, colours.textPrimary);
    input_->setPalette(inputColours);
    input_->setEchoMode(spec_.obscure ? QLineEdit::Password : QLineEdit::Normal);
    input_->setInputMethodHints(authHints(spec_));
    const QList<AuthInputFilter> filters = authEffectiveFilters(spec_);
    // Stays null on a row without filters, which is why the textChanged handler checks it.
    // Otherwise input_ owns the validator, so it lives as long as the signal that uses it.
    AuthFilterValidator *validator = nullptr;
    if (!filters.isEmpty()) {
        validator = new AuthFilterValidator(filters, input_);
        input_->setValidator(validator);
    }
    input_->setOnTapOutside(spec_.onTapOutside);
    line->addWidget(input_, 1);

    // A character the filters drop still makes the field report its (unchanged) text: only
    // real changes are passed on.
    connect(input_, &QLineEdit::textChanged, this, [this, validator](const QString &text) {
        if (text == reported_)
            return;
        // Recorded before onChanged runs: a callback that sets the text again re-enters this
        // handler and must find reported_ and the validator up to date.
        reported_ = text;
        if (validator)
            validator->remember(text);
        if (spec_.onChanged)
            spec_.onChanged(text);
    });
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        // Submits before the focus moves, so the callback runs while this input still has it.
        if (spec_.onSubmitted)
            spec_.onSubmitted(input_->text());
        if (spec_.textInputAction == AuthInputAction::next)
            input_->focusNext();
    });
}

QString AuthFieldRow::text() const
{
    return input_->text();
}

void AuthFieldRow::setText(const QString &text)
{
    // QLineEdit::setText() moves the caret to the end and drops the selection and undo history, so
    // writing back the same text is skipped.
    if (input_->text() != text)
        input_->setText(text);
}

QSize AuthFieldRow::sizeHint() const
{
    return {kLabelWidth + 200, kHeight};
}

void AuthFieldRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider_);
}

} // namespace orvane
