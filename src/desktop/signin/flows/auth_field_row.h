#pragma once

#include "signin/auth_email_rule.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class AuthLineEdit;
class OvixTheme;

enum class AuthKeyboard { text, email, number, visiblePassword };
enum class AuthInputAction { next, done };

// What one auth input row is: its key, label and hint, the kind of input and what it tells.
struct AuthFieldSpec
{
    QString key; // the row's stable key, e.g. "authFieldRowEmail"
    QString label;
    QString hint;
    std::optional<AuthKeyboard> keyboardType; // text when none
    bool obscure = false;
    bool sensitive = false; // no suggestions or learning; e-mail rows get the e-mail filter
    std::optional<int> maxLength;
    AuthInputAction textInputAction = AuthInputAction::done;
    QList<AuthInputFilter> inputFormatters;
    std::function<void(const QString &)> onChanged;
    std::function<void(const QString &)> onSubmitted;
    std::function<void()> onTapOutside;
};

// The e-mail row of the sign-in and reset forms ("authFieldRowEmail"), moving on to the next
// row or, with `action` done, submitting.
AuthFieldSpec authEmailFieldSpec(std::function<void(const QString &)> onChanged,
                                 AuthInputAction action = AuthInputAction::next);
// The sign-in password row ("authFieldRowPassword"), obscured; Return submits.
AuthFieldSpec authPasswordFieldSpec(std::function<void(const QString &)> onChanged,
                                    std::function<void(const QString &)> onSubmitted);
// The sign-in's device-verification code row ("deviceVerifyCode"): six digits at most, digits
// only, not hardened; Return submits.
AuthFieldSpec authDeviceCodeFieldSpec(std::function<void(const QString &)> onChanged,
                                      std::function<void(const QString &)> onSubmitted);

// Keeps only the digits 0-9.
const AuthInputFilter &digitsOnlyInputFilter();

// The keyboard a row asks for: the visible-password one when obscured, else its own, else text.
AuthKeyboard authEffectiveKeyboard(const AuthFieldSpec &spec);
// The filters a row runs, in order: the e-mail filter first on a sensitive e-mail row, then
// the row's own, then the length limit.
QList<AuthInputFilter> authEffectiveFilters(const AuthFieldSpec &spec);
// Runs the filters over an edit.
QString applyAuthFilters(const QList<AuthInputFilter> &filters, const QString &oldText, const QString &newText);

// The labelled one-line input row of every auth form: 61 high with a divider under it, the
// label in a 64-wide cell, the input filling the rest.
class AuthFieldRow : public QWidget
{
public:
    static constexpr int kHeight = 61;
    static constexpr int kLabelWidth = 64;
    static constexpr int kTextSize = 15;

    AuthFieldRow(const OvixTheme &theme, AuthFieldSpec spec, QWidget *parent = nullptr);

    const AuthFieldSpec &spec() const { return spec_; }
    AuthLineEdit *input() const { return input_; }
    QLabel *label() const { return label_; }
    QString text() const;
    void setText(const QString &text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AuthFieldSpec spec_;
    QColor divider_;
    QString reported_;
    QLabel *label_;
    AuthLineEdit *input_;
};

} // namespace orvane
