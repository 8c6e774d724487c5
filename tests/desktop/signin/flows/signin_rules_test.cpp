/*
 * Pins down the sign-in rules and the exact Chinese texts shown with them: which addresses and
 * passwords pass, how a failure becomes a sentence for the user, and when a session may be
 * entered. Each group is a plain function check with no window or network. The larger groups keep
 * their rows in a table and run them through one loop, with the row's name in the failure message.
 * Expected texts are partly shared constants and partly literals, so rewording a message in the
 * rules must be matched here.
 */
#include "signin/auth_email_rule.h"
#include "signin/auth_failure_text.h"
#include "signin/auth_password_rule.h"
#include "signin/signed_in_session.h"
#include "desktop/signin/flows/verify_code_labels.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"

#include <QList>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Builds boundary inputs by appending `unit` `times` times. A count of zero or less skips the loop
// and gives an empty string. The unit may be longer than one character: "abcdefgh" four times
// gives 32 characters.
QString repeated(const QString &unit, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// One row of the address table. The row says only pass or fail, because every refused address in
// the table must give the same text, kAuthEmailBadText; the blank input with its own text is
// tested separately.
struct EmailCase
{
    const char *name;
    QString email;
    bool passes;
};

TEST(SigninEmailRule, Table)
{
    // Most limits come as a pair, the last value that passes and the first that fails. The total
    // length is 51 + 1 + 60 + 8 = 120 code points, and one more "a" makes 121. In both rows the
    // local part stays under 64 and the long label under 63, so only the total can decide the
    // result. Keep the other limits out of reach in the same way when adding a row.
    const QList<EmailCase> cases = {
        {"six code points", QStringLiteral("a@b.cd"), true},
        {"five code points", QStringLiteral("a@b.c"), false},
        {"ordinary", QStringLiteral("li.ming@example.com"), true},
        {"domain without a dot", QStringLiteral("someone@localhost"), false},
        {"digit in the last label", QStringLiteral("someone@example.c0m"), false},
        {"one-letter last label", QStringLiteral("someone@example.c"), false},
        {"label begins with a hyphen", QStringLiteral("someone@-example.com"), false},
        {"label ends with a hyphen", QStringLiteral("someone@example-.com"), false},
        {"hyphen inside a label", QStringLiteral("someone@my-example.com"), true},
        {"empty label", QStringLiteral("someone@example..com"), false},
        {"local part begins with a dot", QStringLiteral(".someone@example.com"), false},
        {"local part ends with a dot", QStringLiteral("someone.@example.com"), false},
        {"two dots in the local part", QStringLiteral("some..one@example.com"), false},
        {"local part of 64", repeated(QStringLiteral("a"), 64) + QStringLiteral("@example.com"), true},
        {"local part of 65", repeated(QStringLiteral("a"), 65) + QStringLiteral("@example.com"), false},
        {"domain label of 63", QStringLiteral("a@") + repeated(QStringLiteral("b"), 63) + QStringLiteral(".com"), true},
        {"domain label of 64", QStringLiteral("a@") + repeated(QStringLiteral("b"), 64) + QStringLiteral(".com"), false},
        {"120 code points", repeated(QStringLiteral("a"), 51) + QStringLiteral("@") + repeated(QStringLiteral("b"), 60)
                                + QStringLiteral(".example"), true},
        {"121 code points", repeated(QStringLiteral("a"), 52) + QStringLiteral("@") + repeated(QStringLiteral("b"), 60)
                                + QStringLiteral(".example"), false},
        {"two @", QStringLiteral("some@one@example.com"), false},
        {"@ first", QStringLiteral("@example.com"), false},
        {"capitals anywhere", QStringLiteral("Li.Ming@Example.COM"), true},
        {"plus in the local part", QStringLiteral("li+tag@example.com"), true},
        {"grave accent and braces", QStringLiteral("a`{b}@example.com"), true},
        {"space inside", QStringLiteral("li ming@example.com"), false},
        {"surrounding blanks", QStringLiteral("  li@example.com \n"), true},
        {"Chinese local part", QStringLiteral("李明@example.com"), false},
        {"underscore in the domain", QStringLiteral("li@ex_ample.com"), false},
        // Only A-Z folds to lower case: the Kelvin sign would fold to "k" and be sent as it is.
        {"Kelvin sign", QStringLiteral("\u212Aate@example.com"), false},
        {"Kelvin sign in the last label", QStringLiteral("kate@example.\u212Ar"), false},
    };
    for (const EmailCase &c : cases) {
        // An empty optional means the address is accepted; otherwise it holds the text to show.
        // The row with surrounding blanks shows that the rule ignores blanks at both ends, while a
        // space inside the address still fails.
        const std::optional<QString> error = validateAuthEmail(c.email);
        if (c.passes)
            EXPECT_FALSE(error) << c.name << ": " << error.value_or(QString()).toStdString();
        else
            EXPECT_EQ(error, kAuthEmailBadText) << c.name;
    }
}

// A blank field is told apart from a malformed address: null and spaces alone both ask for the
// address instead of calling it wrong.
TEST(SigninEmailRule, BlankAsksForTheAddress)
{
    EXPECT_EQ(validateAuthEmail(QString()), kAuthEmailEmptyText);
    EXPECT_EQ(validateAuthEmail(QStringLiteral("   ")), kAuthEmailEmptyText);
    // The two texts are compared with literals here because the other address checks use the
    // constants on both sides and would not notice a changed wording.
    EXPECT_EQ(kAuthEmailEmptyText, QStringLiteral("请先填写邮箱。验证码和登录都用这个地址。"));
    EXPECT_EQ(kAuthEmailBadText, QStringLiteral("邮箱格式不对。请检查是否漏了 @，改完再试。"));
}

TEST(SigninEmailRule, InputFilterKeepsTheAsciiAddressCharacters)
{
    // The filter removes characters and keeps the rest in order, without refusing the whole input.
    // Here the leading space, the two Chinese characters and the tab go, which leaves
    // "Li.Ming+1_x-y@.com". Capitals are kept as typed, and the result need not be a valid
    // address.
    EXPECT_EQ(formatAuthEmailInput(QString(), QStringLiteral(" Li.Ming+1_x-y@例子.com\t")),
              QStringLiteral("Li.Ming+1_x-y@.com"));
    // The filter is narrower than the validation rule: the grave accent and braces pass
    // validateAuthEmail in the table above, yet they are dropped from typed input. Only the outer
    // "a" and "b" remain.
    EXPECT_EQ(formatAuthEmailInput(QString(), QStringLiteral("a!#$%&'*/=?^`{|}~b")), QStringLiteral("ab"));
    EXPECT_EQ(formatAuthEmailInput(QString(), QStringLiteral("\u212Aate@\uFF45xample.com")), QStringLiteral("ate@xample.com"));
    // Comparing addresses proves that both calls return a reference to the same object, not two
    // equal ones.
    EXPECT_EQ(&emailInputFormatter(), &emailInputFormatter()) << "made once";
}

// One password with two expected answers, since signing in and choosing a new password follow
// different rules. An empty optional means the password is accepted.
struct PasswordCase
{
    const char *name;
    QString password;
    std::optional<QString> signIn;
    std::optional<QString> newPassword;
};

TEST(SigninPasswordRule, Table)
{
    // Signing in checks only for emptiness and a length of 8 to 128, while a new password must
    // also hold a letter, a digit and an ASCII punctuation mark. The long rows are 3 + 125 = 128
    // and 3 + 126 = 129. "  ab1!  " passes because its four blanks count towards 8. The
    // seven-character row with a Chinese character would slip through if length were counted in
    // UTF-8 bytes, as that gives 9.
    const QList<PasswordCase> cases = {
        {"empty", QString(), kAuthPasswordEmptyText, kAuthPasswordEmptyText},
        {"seven", QStringLiteral("Abcde1!"), kAuthPasswordShortText, kNewPasswordShortText},
        {"eight with all classes", QStringLiteral("Abcdef1!"), std::nullopt, std::nullopt},
        {"128", QStringLiteral("A1!") + repeated(QStringLiteral("x"), 125), std::nullopt, std::nullopt},
        {"129", QStringLiteral("A1!") + repeated(QStringLiteral("x"), 126), kAuthPasswordLongText, kNewPasswordLongText},
        {"letters only", repeated(QStringLiteral("abcdefgh"), 4), std::nullopt, kNewPasswordClassesText},
        {"no letter", QStringLiteral("12345678!"), std::nullopt, kNewPasswordClassesText},
        {"no digit", QStringLiteral("abcdefgh!"), std::nullopt, kNewPasswordClassesText},
        {"no punctuation", QStringLiteral("abcdefg1"), std::nullopt, kNewPasswordClassesText},
        {"a space is no special character", QStringLiteral("abcdef 1"), std::nullopt, kNewPasswordClassesText},
        {"blanks are not trimmed", QStringLiteral("  ab1!  "), std::nullopt, std::nullopt},
        {"Chinese counts to the length only", QStringLiteral("密码密码密码a1"), std::nullopt, kNewPasswordClassesText},
        {"seven with a Chinese character", QStringLiteral("密a1!abc"), kAuthPasswordShortText, kNewPasswordShortText},
        {"full-width punctuation is none", QStringLiteral("abcdef1！"), std::nullopt, kNewPasswordClassesText},
    };
    for (const PasswordCase &c : cases) {
        // Without the second argument the sign-in rule applies; `true` selects the stricter one
        // for a new password. Running both on every row shows where they part, as with "abcdefg1",
        // which can sign in but cannot be newly chosen.
        EXPECT_EQ(validateAuthPassword(c.password), c.signIn) << c.name;
        EXPECT_EQ(validateAuthPassword(c.password, true), c.newPassword) << c.name;
    }
    EXPECT_EQ(kAuthPasswordShortText, QStringLiteral("密码至少 8 位。请再加长一点。"));
    EXPECT_EQ(kAuthPasswordLongText, QStringLiteral("密码最长 128 位。请缩短后再试。"));
}

// Tests the character classes alone, with no length rule in the way, so three characters are
// enough for a pass.
TEST(SigninPasswordRule, ClassTable)
{
    // The marks sit at the edges of the ASCII letter ranges: "@" comes just before "A", "[" just
    // after "Z", the grave accent just before "a" and "{" just after "z". An off-by-one in a range
    // check would turn one of these rows. Space and tab are ASCII but not punctuation, and
    // characters above 127 count for no class.
    const QList<std::pair<QString, bool>> cases = {
        {QStringLiteral("a1!"), true},
        {QStringLiteral("Z9~"), true},
        {QStringLiteral("a1 "), false},
        {QStringLiteral("a1\t"), false},
        {QStringLiteral("a1中"), false},
        {QStringLiteral("a1\u00A1"), false}, // inverted exclamation, above 127
        {QStringLiteral("a1@"), true},
        {QStringLiteral("a1["), true},
        {QStringLiteral("a1`"), true},
        {QStringLiteral("a1{"), true},
        {QStringLiteral("1!"), false},
        {QStringLiteral("a!"), false},
    };
    for (const auto &[password, expected] : cases)
        EXPECT_EQ(passwordHasRequiredClasses(password), expected) << password.toStdString();
}

// Builds a failure as the server would answer it. The HTTP status and the code in the body are
// separate values, as in the rows with status 502 and code 50300; when no code is given, the
// message, and not a code, has to decide the text.
CoreException serverFailure(const QString &message, std::optional<Json> code = std::nullopt, qint64 status = 400)
{
    return CoreException(status, message, std::move(code));
}

// Holds the failure as an exception_ptr so that CoreException, TimeoutException and
// TransportFailure can share one table without being sliced to a common base.
struct FailureCase
{
    const char *name;
    std::exception_ptr failure;
    QString text;
};

TEST(SigninFailureText, Table)
{
    const QString noServer = QStringLiteral("连不上服务器。请检查网络后再试。");
    // The rows cover several ways to a text. Status 0, a time limit and a transport failure all
    // give the no-server text, even when the message itself contains a request. Known server
    // messages are replaced or extended. An unknown message that already asks for something stays
    // as it is, and one that does not gets a closing request: "昵称太长" becomes "昵称太长。请检查填写后再试。". A
    // message that already ends in a full stop must not get a second one.
    const QList<FailureCase> cases = {
        {"50300 without a message", std::make_exception_ptr(serverFailure(QString(), Json(50300), 502)),
         QStringLiteral("邮件发送失败，请稍后再试。")},
        {"50300 with a request in it", std::make_exception_ptr(serverFailure(QStringLiteral("邮件没发出去，请稍后重试"), Json(50300), 502)),
         QStringLiteral("邮件没发出去，请稍后重试")},
        {"50300 plain", std::make_exception_ptr(serverFailure(QStringLiteral("邮件服务繁忙"), Json(50300), 502)),
         QStringLiteral("邮件服务繁忙。请稍后再试。")},
        {"50300 as text code", std::make_exception_ptr(serverFailure(QStringLiteral("邮件服务繁忙"), Json("50300"), 502)),
         QStringLiteral("邮件服务繁忙。请稍后再试。")},
        {"50300 message closing with a stop", std::make_exception_ptr(serverFailure(QStringLiteral("邮件服务繁忙。"), Json(50300), 502)),
         QStringLiteral("邮件服务繁忙。请稍后再试。")},
        {"status 0 transport", std::make_exception_ptr(CoreException(CoreException::Cause::Transport, QStringLiteral("SocketException: refused"))),
         noServer},
        {"status 0 no answer", std::make_exception_ptr(CoreException(CoreException::Cause::Timeout, QStringLiteral("core 无响应"))),
         noServer},
        {"status 0 whose text asks", std::make_exception_ptr(CoreException(0, QStringLiteral("请稍后"))), noServer},
        {"a time limit of our own", std::make_exception_ptr(TimeoutException(QStringLiteral("login"))), noServer},
        {"a transport failure", std::make_exception_ptr(TransportFailure(TransportFailure::Kind::Socket, QStringLiteral("reset"))),
         noServer},
        {"verify code first", std::make_exception_ptr(serverFailure(QStringLiteral("请先获取邮箱验证码"))),
         QStringLiteral("请先点「发验证码」，把邮件里的 6 位数字填进验证码框。")},
        {"mail not verified", std::make_exception_ptr(serverFailure(QStringLiteral("请先验证邮箱"))),
         QStringLiteral("邮箱还没验证。请到注册页用该邮箱获取验证码完成验证，再回来登录。")},
        {"wrong password", std::make_exception_ptr(serverFailure(QStringLiteral("邮箱或密码不正确"), std::nullopt, 401)),
         QStringLiteral("邮箱或密码不正确。请核对后再登录，或走「找回密码」。")},
        {"registered", std::make_exception_ptr(serverFailure(QStringLiteral("该邮箱已注册"))),
         QStringLiteral("这个邮箱已经注册。请直接登录，或走「找回密码」。")},
        {"not registered", std::make_exception_ptr(serverFailure(QStringLiteral("该邮箱未注册"))),
         QStringLiteral("该邮箱未注册。请核对地址，或先去注册。")},
        {"mail format", std::make_exception_ptr(serverFailure(QStringLiteral("邮箱格式错误"))), kAuthEmailBadText},
        {"digits only", std::make_exception_ptr(serverFailure(QStringLiteral("密码不能是纯数字"))),
         QStringLiteral("密码不能是纯数字。请加上字母或符号。")},
        {"classes", std::make_exception_ptr(serverFailure(QStringLiteral("密码须同时包含字母和数字"))), kNewPasswordClassesText},
        {"too short", std::make_exception_ptr(serverFailure(QStringLiteral("密码至少 8 位"))), kAuthPasswordShortText},
        {"too long", std::make_exception_ptr(serverFailure(QStringLiteral("密码最长 128 位"))),
         QStringLiteral("密码太长。请缩短到 128 位以内再试。")},
        {"frozen shown as it is", std::make_exception_ptr(serverFailure(QStringLiteral("账号已暂时冻结 30 分钟"))),
         QStringLiteral("账号已暂时冻结 30 分钟")},
        {"wrong password streak shown as it is", std::make_exception_ptr(serverFailure(QStringLiteral("连续输错密码 5 次"))),
         QStringLiteral("连续输错密码 5 次")},
        {"odd sign-in shown as it is", std::make_exception_ptr(serverFailure(QStringLiteral("检测到异常登录"))),
         QStringLiteral("检测到异常登录")},
        {"too many codes", std::make_exception_ptr(serverFailure(QStringLiteral("验证码错误次数过多，已过期"))),
         QStringLiteral("验证码错太多次了。请重新点「发验证码」。")},
        {"expired", std::make_exception_ptr(serverFailure(QStringLiteral("验证码已过期"))),
         QStringLiteral("验证码已失效。请重新点「发验证码」。")},
        {"invalid code", std::make_exception_ptr(serverFailure(QStringLiteral("验证码无效"))),
         QStringLiteral("验证码已失效。请重新点「发验证码」。")},
        {"wrong code", std::make_exception_ptr(serverFailure(QStringLiteral("验证码不正确"))),
         QStringLiteral("验证码不正确。请核对邮件里的数字，或重新获取。")},
        {"server says no answer", std::make_exception_ptr(serverFailure(QStringLiteral("上游无响应"), std::nullopt, 502)), noServer},
        {"server says a call failed", std::make_exception_ptr(serverFailure(QStringLiteral("云信调用失败"), std::nullopt, 502)),
         noServer},
        {"unknown text with a request", std::make_exception_ptr(serverFailure(QStringLiteral("请换一个昵称"))),
         QStringLiteral("请换一个昵称")},
        {"unknown text", std::make_exception_ptr(serverFailure(QStringLiteral("昵称太长"))),
         QStringLiteral("昵称太长。请检查填写后再试。")},
        {"unknown text closing with a stop", std::make_exception_ptr(serverFailure(QStringLiteral("昵称太长。"))),
         QStringLiteral("昵称太长。请检查填写后再试。")},
        {"empty text", std::make_exception_ptr(serverFailure(QString(), std::nullopt, 500)), kAuthNotDoneText},
        {"a secret in the text is masked", std::make_exception_ptr(serverFailure(QStringLiteral("bad token=abcdef"))),
         QStringLiteral("bad token=[已遮蔽]。请检查填写后再试。")},
    };
    for (const FailureCase &c : cases)
        EXPECT_EQ(explainAuthFailure(c.failure), c.text) << c.name;
    // The table compares the empty-message row with this constant, so its wording needs a literal
    // check of its own.
    EXPECT_EQ(kAuthNotDoneText, QStringLiteral("操作没有完成。请再试一次。"));
}

TEST(SigninFailureText, DeviceVerificationReadsItsMessage)
{
    // The exception is passed as the object itself, not inside an exception_ptr, so this also
    // covers that way of calling explainAuthFailure. The expected text is the message unchanged.
    const DeviceVerifyRequiredException failure(QStringLiteral("检测到异常登录，请验证设备"), std::nullopt, 7);
    EXPECT_EQ(explainAuthFailure(failure), QStringLiteral("检测到异常登录，请验证设备"));
}

TEST(SigninFailureText, RegisterFinish)
{
    // The general sentence that opens most answers for a failed last step of registration. An
    // explanation follows on a new line, except where the address or account turns out to be
    // taken.
    const QString lead = QStringLiteral("注册没有完成。请再试一次。");
    EXPECT_EQ(explainRegisterFinish(serverFailure(QStringLiteral("云信账号创建失败"))), kRegisterTakenText);
    EXPECT_EQ(explainRegisterFinish(serverFailure(QStringLiteral("账号分配冲突"))), kRegisterTakenText);
    EXPECT_EQ(explainRegisterFinish(serverFailure(QStringLiteral("该邮箱已被占用"))), kRegisterTakenText);
    // When the server's message already is the lead sentence, it must appear once and not be
    // followed by itself.
    EXPECT_EQ(explainRegisterFinish(serverFailure(lead)), lead);
    // The second line is the same text that explainAuthFailure gives for this message in the table
    // above, so a change to that wording shows here as well.
    EXPECT_EQ(explainRegisterFinish(serverFailure(QStringLiteral("验证码已过期"))),
              lead + QStringLiteral("\n验证码已失效。请重新点「发验证码」。"));
    EXPECT_EQ(explainRegisterFinish(std::make_exception_ptr(CoreException(CoreException::Cause::Transport, QStringLiteral("x")))),
              lead + u'\n' + kAuthNoServerText);
}

TEST(SigninSession, EnterNeedsAccountAndToken)
{
    // The counter and the copy are captured by reference, so the test can tell both how often the
    // callback ran and which session it received.
    int calls = 0;
    SessionInfo seen;
    const SignedInCallback callback = [&](const SessionInfo &session) {
        ++calls;
        seen = session;
    };
    const SessionInfo good{QStringLiteral("ov1"), QStringLiteral("tok"), QStringLiteral("a@b.cd")};
    enterSignedInSession(callback, good);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, good);

    // Each row lacks one of the two required values. Blanks count as missing, so a token of two
    // spaces is refused just like an empty one.
    const QList<SessionInfo> refused = {
        {QStringLiteral("ov1"), QString(), std::nullopt},
        {QString(), QStringLiteral("tok"), std::nullopt},
        {QStringLiteral("ov1"), QStringLiteral("  "), std::nullopt},
        {QStringLiteral(" \t"), QStringLiteral("tok"), std::nullopt},
    };
    for (const SessionInfo &session : refused) {
        // The exception is caught by hand because its message is checked too. ADD_FAILURE records
        // the problem without leaving the loop, so the remaining rows still run.
        try {
            enterSignedInSession(callback, session);
            ADD_FAILURE() << "accepted " << session.accid.toStdString() << "/" << session.token.toStdString();
        } catch (const StateError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("signed-in session requires accid and token"));
        }
    }
    // Still 1 from the good session: a refused session must throw before the callback is reached,
    // not after it.
    EXPECT_EQ(calls, 1);
}

TEST(SigninLabels, CodePanelTexts)
{
    EXPECT_EQ(verifyCodeTtlLabel(42), QStringLiteral("剩余 42 s"));
    EXPECT_EQ(verifyCodeSentNotice(QStringLiteral("a@b.cd")), QStringLiteral("验证码已发送至 a@b.cd"));
    EXPECT_EQ(verifyResendCoolingLabel(99), QStringLiteral("重新发送（99）"));
    // Ids are padded with zeros to six digits but never cut, so 42 gives "000042" and 1234567
    // keeps its seven digits. A negative id is shown like zero, with no minus sign.
    const QList<std::pair<qint64, QString>> ids = {
        {42, QStringLiteral("000042")},   {1234567, QStringLiteral("1234567")}, {-1, QStringLiteral("000000")},
        {0, QStringLiteral("000000")},    {123456, QStringLiteral("123456")},
    };
    for (const auto &[id, text] : ids)
        EXPECT_EQ(formatActionId(id), text) << id;
}

} // namespace
} // namespace orvane
