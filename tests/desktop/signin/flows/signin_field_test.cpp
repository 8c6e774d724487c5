/*
 * Checks the labelled input row used in sign-in: which characters it keeps, how a password row is
 * set up, and which callbacks typing, Return and a press elsewhere trigger. A row is built from an
 * AuthFieldSpec, whose keyboard type, sensitive and obscure settings decide the effective filters
 * and keyboard. Typed, inserted and programmatically set text all pass through those filters. The
 * focus tests need an active window and skip themselves where the platform gives none.
 */
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Types each character as a key press carrying its text (QTest's key clicks take ASCII only).
void typeText(QWidget *target, const QString &text)
{
    // Walks UTF-16 units, so a character outside the basic plane would arrive as two separate
    // halves. The key code is 0 because the input takes the text of the event.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// A sensitive e-mail row that is not obscured, the combination that receives the e-mail filter;
// tests change single settings from here.
AuthFieldSpec emailSpec()
{
    AuthFieldSpec spec;
    spec.key = QStringLiteral("authFieldRowEmail");
    spec.label = QStringLiteral("邮箱");
    spec.hint = QStringLiteral("请填写邮箱");
    spec.keyboardType = AuthKeyboard::email;
    spec.sensitive = true;
    spec.textInputAction = AuthInputAction::next;
    return spec;
}

TEST(SigninFieldRow, SensitiveEmailRowDropsWhatAnAddressCannotHold)
{
    AuthFieldRow row(ovixSnowTheme(), emailSpec());
    typeText(row.input(), QStringLiteral("Li Ming@例子.com"));
    // The space and the two Han characters are gone, yet the result is no valid address: the
    // filter drops characters and does not validate.
    EXPECT_EQ(row.text(), QStringLiteral("LiMing@.com"));
    row.input()->setCursorPosition(2);
    // Four characters go in at position 2 and only x survives, so the caret belongs at 2 + 1 = 3,
    // not at 6.
    row.input()->insert(QStringLiteral(" 中x "));
    EXPECT_EQ(row.text(), QStringLiteral("LixMing@.com")) << "pasted text is filtered";
    EXPECT_EQ(row.input()->cursorPosition(), 3) << "the caret stays after what was kept";
    row.setText(QStringLiteral("a b@c.de"));
    EXPECT_EQ(row.text(), QStringLiteral("ab@c.de"));
}

TEST(SigninFieldRow, FilterOrderAndWhoGetsTheEmailFilter)
{
    // A filter receives two strings and returns the text to keep; this one ignores the first.
    const AuthInputFilter toHan = [](const QString &, const QString &text) {
        QString out = text;
        return out.replace(QLatin1Char('x'), QStringLiteral("中"));
    };
    AuthFieldSpec spec = emailSpec();
    spec.inputFormatters = {toHan};
    // The e-mail filter turns \"x y\" into \"xy\", and the row's own then makes the x Han. In the
    // reverse order the Han character would be dropped and only y would remain.
    EXPECT_EQ(applyAuthFilters(authEffectiveFilters(spec), QString(), QStringLiteral("x y")), QStringLiteral("中y"))
        << "the e-mail filter runs first, then the row's own";

    spec.sensitive = false;
    // The one filter left is toHan from the spec.
    EXPECT_EQ(authEffectiveFilters(spec).size(), 1) << "only sensitive e-mail rows get the e-mail filter";
    spec.sensitive = true;
    spec.keyboardType = AuthKeyboard::text;
    EXPECT_EQ(authEffectiveFilters(spec).size(), 1);
    spec.keyboardType = AuthKeyboard::email;
    spec.obscure = true;
    EXPECT_EQ(authEffectiveKeyboard(spec), AuthKeyboard::visiblePassword) << "obscured wins over the keyboard type";
    // Obscuring the row takes the e-mail filter away again, although the spec still says e-mail
    // and sensitive.
    EXPECT_EQ(authEffectiveFilters(spec).size(), 1);
    EXPECT_EQ(authEffectiveKeyboard(AuthFieldSpec{}), AuthKeyboard::text);
}

TEST(SigninFieldRow, PasswordRowLooks)
{
    AuthFieldSpec spec;
    spec.key = QStringLiteral("authFieldRowPassword");
    spec.label = QStringLiteral("密码");
    spec.hint = QStringLiteral("请填写密码");
    spec.obscure = true;
    spec.sensitive = true;
    AuthFieldRow row(ovixSnowTheme(), spec);
    EXPECT_EQ(row.objectName(), QStringLiteral("authFieldRowPassword"));
    EXPECT_EQ(row.height(), 61);
    EXPECT_EQ(row.label()->width(), 64);
    EXPECT_EQ(row.label()->text(), QStringLiteral("密码"));
    EXPECT_EQ(row.label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.label()->font().pixelSize(), 15);
    AuthLineEdit *input = row.input();
    EXPECT_EQ(input->font().pixelSize(), 15);
    EXPECT_EQ(input->echoMode(), QLineEdit::Password);
    // The style hint is the code point of the masking character, here the bullet U+2022.
    EXPECT_EQ(input->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, input), 0x2022);
    EXPECT_EQ(input->placeholderText(), QStringLiteral("请填写密码"));
    EXPECT_EQ(input->accessibleName(), QStringLiteral("密码"));
    EXPECT_EQ(input->caretColour(), OvixColors::accent());
    // The hints are flags tested one at a time, so further ones may be set without failing this.
    EXPECT_TRUE(input->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(input->inputMethodHints() & Qt::ImhHiddenText);
    EXPECT_TRUE(input->inputMethodHints() & Qt::ImhNoPredictiveText);
    EXPECT_FALSE(input->hasFrame());
    QTest::keyClicks(input, QStringLiteral(" pass word "));
    EXPECT_EQ(row.text(), QStringLiteral(" pass word ")) << "a password is taken as typed";
}

TEST(SigninFieldRow, ChangesSubmissionAndNextAction)
{
    QWidget window;
    // The layout hands both rows to the window as children, which deletes them when it goes out of
    // scope.
    auto *column = new QVBoxLayout(&window);
    QStringList changes;
    QStringList submitted;
    AuthFieldSpec spec = emailSpec();
    spec.onChanged = [&](const QString &text) { changes.append(text); };
    spec.onSubmitted = [&](const QString &text) { submitted.append(text); };
    auto *email = new AuthFieldRow(ovixSnowTheme(), spec);
    AuthFieldSpec second;
    second.key = QStringLiteral("authFieldRowPassword");
    second.obscure = true;
    auto *password = new AuthFieldRow(ovixSnowTheme(), second);
    column->addWidget(email);
    column->addWidget(password);
    window.show();
    QApplication::setActiveWindow(&window);
    email->input()->setFocus();
    QTest::keyClicks(email->input(), QStringLiteral("a!b"));
    // Typing a, ! and b gives two notifications, not three, because the callback follows the
    // filtered text.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("a"), QStringLiteral("ab")})) << "a dropped character changes nothing";
    QTest::keyClick(email->input(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList{QStringLiteral("ab")});
    if (QApplication::focusWidget() == nullptr)
        GTEST_SKIP() << "no keyboard focus on this platform";
    // The e-mail row asks for the next action, so Return both submits and moves the focus to the
    // row below.
    EXPECT_EQ(QApplication::focusWidget(), password->input()) << "\"next\" moves on";
}

TEST(SigninFieldRow, PressOutsideWhileFocused)
{
    QWidget window;
    window.resize(400, 200);
    auto *column = new QVBoxLayout(&window);
    int outside = 0;
    AuthFieldSpec spec = emailSpec();
    // Meant to fire for presses elsewhere while this row has the focus, which is why the test
    // skips when focus cannot be had.
    spec.onTapOutside = [&] { ++outside; };
    auto *row = new AuthFieldRow(ovixSnowTheme(), spec);
    auto *other = new QLabel(QStringLiteral("elsewhere"));
    column->addWidget(row);
    column->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    row->input()->setFocus();
    if (!row->input()->hasFocus())
        GTEST_SKIP() << "no keyboard focus on this platform";
    // Through the window, as a real press arrives.
    QWindow *handle = window.windowHandle();
    // The positions are mapped to window coordinates because the click goes to the native window,
    // not to the widget itself.
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, row->input()->mapTo(&window, QPoint(4, 4)));
    EXPECT_EQ(outside, 0);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, other->mapTo(&window, other->rect().center()));
    EXPECT_EQ(outside, 1);
}

} // namespace
} // namespace orvane
