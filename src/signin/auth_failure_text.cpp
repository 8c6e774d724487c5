/*
 * Turns a failure into one text for the user, trying the most specific reading first: one special
 * code, then no reply, then known message fragments, then the server's own words, and at last a
 * general text. The message is masked before any of these steps, so whatever part of it is shown
 * has passed through redact. The exception_ptr forms unwrap the pointer and call the reference
 * forms, and the registration form builds on the sign-in one.
 */
#include "signin/auth_failure_text.h"

#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "core/transport/kick_hub.h"
#include "core/base/redact.h"

#include <QList>
#include <utility>

namespace orvane {
namespace {

// Known server messages by a fragment; the first row that matches wins. An empty text shows
// the server's own message.
const QList<std::pair<QString, QString>> &authFragmentRows()
{
    static const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("请先获取邮箱验证码"), QStringLiteral("请先点「发验证码」，把邮件里的 6 位数字填进验证码框。")},
        {QStringLiteral("请先验证邮箱"), QStringLiteral("邮箱还没验证。请到注册页用该邮箱获取验证码完成验证，再回来登录。")},
        {QStringLiteral("邮箱或密码不正确"), QStringLiteral("邮箱或密码不正确。请核对后再登录，或走「找回密码」。")},
        {QStringLiteral("该邮箱已注册"), QStringLiteral("这个邮箱已经注册。请直接登录，或走「找回密码」。")},
        {QStringLiteral("该邮箱未注册"), QStringLiteral("该邮箱未注册。请核对地址，或先去注册。")},
        {QStringLiteral("邮箱格式"), QStringLiteral("邮箱格式不对。请检查是否漏了 @，改完再试。")},
        {QStringLiteral("密码不能是纯数字"), QStringLiteral("密码不能是纯数字。请加上字母或符号。")},
        {QStringLiteral("密码须同时包含"), QStringLiteral("密码须同时包含字母、数字和特殊字符")},
        {QStringLiteral("密码至少"), QStringLiteral("密码至少 8 位。请再加长一点。")},
        {QStringLiteral("密码最长"), QStringLiteral("密码太长。请缩短到 128 位以内再试。")},
        {QStringLiteral("账号已暂时冻结"), QString()},
        {QStringLiteral("连续输错密码"), QString()},
        {QStringLiteral("检测到异常登录"), QString()},
        {QStringLiteral("验证码错误次数过多"), QStringLiteral("验证码错太多次了。请重新点「发验证码」。")},
        {QStringLiteral("已过期"), QStringLiteral("验证码已失效。请重新点「发验证码」。")},
        {QStringLiteral("验证码无效"), QStringLiteral("验证码已失效。请重新点「发验证码」。")},
        {QStringLiteral("验证码不正确"), QStringLiteral("验证码不正确。请核对邮件里的数字，或重新获取。")},
        {QStringLiteral("无响应"), kAuthNoServerText},
        {QStringLiteral("调用失败"), kAuthNoServerText},
    };
    return rows;
}

// The failure's message, masked: a server text can echo what was sent.
QString authFailureMessage(const std::exception &failure)
{
    if (const auto *core = dynamic_cast<const CoreException *>(&failure))
        return redact(core->message());
    return redact(failureText(failure));
}

// A sentence of ours follows the server's text: its own closing stop would double.
QString withoutClosingStop(QString text)
{
    while (!text.isEmpty()
           && (text.endsWith(u'。') || text.endsWith(u'.') || text.endsWith(u'！') || text.endsWith(u'!')))
        text.chop(1);
    return text;
}

// For a CoreException the status alone decides, with 0 taken as no reply; the two other types
// count as no reply by their kind.
bool noReplyAtAll(const std::exception &failure)
{
    if (const auto *core = dynamic_cast<const CoreException *>(&failure))
        return core->status() == 0;
    return dynamic_cast<const TimeoutException *>(&failure) || dynamic_cast<const TransportFailure *>(&failure);
}

// The text is built inside the handler, while the rethrown exception is still alive. A null
// pointer, or something thrown that is not a std::exception, gives the general text.
template<typename Explain>
QString explainPointer(const std::exception_ptr &failure, Explain explain)
{
    if (!failure)
        return kAuthNotDoneText;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return explain(e);
    } catch (...) {
        return kAuthNotDoneText;
    }
}

} // namespace

QString explainAuthFailure(const std::exception &failure)
{
    const QString t = authFailureMessage(failure);
    const auto *core = dynamic_cast<const CoreException *>(&failure);
    // Each branch in here returns, so a failure with this code never reaches the no-reply test or
    // the fragment rows.
    if (core && jsonTextForm(core->code()) == QStringLiteral("50300")) {
        if (t.trimmed().isEmpty())
            return kAuthMailFailedText;
        if (t.contains(u'请'))
            return t;
        return withoutClosingStop(t) + QStringLiteral("。请稍后再试。");
    }
    if (noReplyAtAll(failure))
        return kAuthNoServerText;
    for (const auto &[fragment, text] : authFragmentRows()) {
        if (t.contains(fragment))
            return text.isEmpty() ? t : text;
    }
    // A message with 请 in it already asks the user for something, so no advice is added.
    if (t.contains(u'请'))
        return t;
    // An unknown "参数错误。" loses its stop and becomes "参数错误。请检查填写后再试。"
    if (!t.trimmed().isEmpty())
        return withoutClosingStop(t) + QStringLiteral("。请检查填写后再试。");
    return kAuthNotDoneText;
}

QString explainAuthFailure(const std::exception_ptr &failure)
{
    return explainPointer(failure, [](const std::exception &e) { return explainAuthFailure(e); });
}

QString explainRegisterFinish(const std::exception &failure)
{
    const QString t = authFailureMessage(failure);
    // Tested ahead of the general reading, which would otherwise answer with the server's wording
    // or a row's text.
    if (t.contains(QStringLiteral("云信")) || t.contains(QStringLiteral("分配冲突")) || t.contains(QStringLiteral("已被占用")))
        return kRegisterTakenText;
    const QString e = explainAuthFailure(failure);
    // When the explanation is the heading itself, it is shown once and not on two lines.
    if (e == kRegisterNotDoneText)
        return e;
    return kRegisterNotDoneText + u'\n' + e;
}

QString explainRegisterFinish(const std::exception_ptr &failure)
{
    return explainPointer(failure, [](const std::exception &e) { return explainRegisterFinish(e); });
}

} // namespace orvane
