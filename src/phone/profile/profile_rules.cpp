/*
 * Turns stored profile values into the texts the page shows, and failures into messages for the
 * user. Nationality goes through two tables: the offered choices, and older spellings that point
 * to one of them. Birthdays are stored as text but picked as dates, so there is a function for
 * each direction and one that finds the picker's opening day. Nothing here changes shared data, so
 * call order does not matter.
 */
#include "phone/profile/profile_rules.h"

#include "core/base/debug_log.h"
#include "core/base/redact.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"

#include <QHash>
#include <QStringList>

namespace orvane {
namespace {

// Spellings older clients and imports stored; an empty target is the "其它" choice.
const QHash<QString, QString> &profileNationAliases()
{
    // A non-empty target must equal the value of an entry in profileNations(), or the lookup in
    // nationalityLabel() falls back to the stored spelling.
    static const QHash<QString, QString> aliases{
        {QStringLiteral("CN"), QStringLiteral("中国")},   {QStringLiteral("cn"), QStringLiteral("中国")},
        {QStringLiteral("RU"), QStringLiteral("俄罗斯")}, {QStringLiteral("ru"), QStringLiteral("俄罗斯")},
        {QStringLiteral("俄国"), QStringLiteral("俄罗斯")}, {QStringLiteral("US"), QStringLiteral("美国")},
        {QStringLiteral("us"), QStringLiteral("美国")},   {QStringLiteral("USA"), QStringLiteral("美国")},
        {QStringLiteral("GB"), QStringLiteral("英国")},   {QStringLiteral("gb"), QStringLiteral("英国")},
        {QStringLiteral("UK"), QStringLiteral("英国")},   {QStringLiteral("uk"), QStringLiteral("英国")},
        {QStringLiteral("FR"), QStringLiteral("法国")},   {QStringLiteral("fr"), QStringLiteral("法国")},
        {QStringLiteral("其它"), QString()},              {QStringLiteral("其他"), QString()},
        {QStringLiteral("OTHER"), QString()},             {QStringLiteral("other"), QString()},
    };
    return aliases;
}

const Nation &profileOtherNation() { return profileNations().last(); }

// The status and message of a core failure; none for any other kind.
struct ProfileCoreFacts
{
    qint64 status = 0;
    QString message;
};

// Rethrowing is how the type behind an exception_ptr is found. A null pointer must be sorted out
// first, since rethrowing it is undefined; the last handler swallows other kinds so they end as
// nullopt.
std::optional<ProfileCoreFacts> profileCoreFactsOf(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        return ProfileCoreFacts{core.status(), core.message().trimmed()};
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

const QList<Nation> &profileNations()
{
    // The entry without a value must stay last, because profileOtherNation() takes the last one.
    static const QList<Nation> nations{
        {QStringLiteral("中国"), QStringLiteral("中国"), QStringLiteral("🇨🇳"), QStringLiteral("profileNationalityCN")},
        {QStringLiteral("俄罗斯"), QStringLiteral("俄罗斯"), QStringLiteral("🇷🇺"), QStringLiteral("profileNationalityRU")},
        {QStringLiteral("美国"), QStringLiteral("美国"), QStringLiteral("🇺🇸"), QStringLiteral("profileNationalityUS")},
        {QStringLiteral("英国"), QStringLiteral("英国"), QStringLiteral("🇬🇧"), QStringLiteral("profileNationalityGB")},
        {QStringLiteral("法国"), QStringLiteral("法国"), QStringLiteral("🇫🇷"), QStringLiteral("profileNationalityFR")},
        {std::nullopt, QStringLiteral("其它"), QStringLiteral("🌐"), QStringLiteral("profileNationalityOther")},
    };
    return nations;
}

QString nationTitle(const Nation &nation) { return nation.flag + QLatin1Char(' ') + nation.label; }

QString nationalityLabel(const std::optional<QString> &region)
{
    const QString text = region.value_or(QString()).trimmed();
    if (text.isEmpty())
        return nationTitle(profileOtherNation());
    // An entry without a value equals no text, so "其它" cannot be found here. The returned pointer
    // stays valid because the list is static.
    const auto byValue = [](const QString &value) -> const Nation * {
        for (const Nation &nation : profileNations())
            if (nation.value == value)
                return &nation;
        return nullptr;
    };
    if (const Nation *nation = byValue(text))
        return nationTitle(*nation);
    // "UK" leads to "英国" and shows "🇬🇧 英国"; "other" has an empty target and shows "🌐 其它". Case
    // counts: "Us" is in neither table and comes back as it is.
    const auto alias = profileNationAliases().constFind(text);
    if (alias == profileNationAliases().constEnd())
        return text;
    if (alias->isEmpty())
        return nationTitle(profileOtherNation());
    const Nation *target = byValue(*alias);
    return target ? nationTitle(*target) : text;
}

QString profileBlank(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? kProfileUnset : trimmed;
}

QString profileGenderLabel(std::optional<int> gender)
{
    if (gender == 1)
        return QStringLiteral("男");
    if (gender == 2)
        return QStringLiteral("女");
    return QStringLiteral("保密");
}

QString profileYmd(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The length is tested before the split, so "2024-3-5" with 8 characters gives none although its
// parts are numbers. Blanks around a part are accepted.
std::optional<QDate> profileParseYmd(const std::optional<QString> &text)
{
    if (!text || text->size() < 10)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char('-'));
    if (parts.size() != 3)
        return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Month 13 is January of the next year and day 32 the first of the next month, as a
    // calendar date constructor rolls them.
    const int monthsFromZero = numbers[1] - 1;
    // Integer division cuts toward zero, so months before January need the extra -11 to round
    // down. "2024-00-10" gives -1, a shift of (-1 - 11) / 12 = -1 and month -1 + 12 + 1 = 12:
    // December 2023.
    const int yearShift = monthsFromZero >= 0 ? monthsFromZero / 12 : (monthsFromZero - 11) / 12;
    const QDate first(numbers[0] + yearShift, monthsFromZero - yearShift * 12 + 1, 1);
    if (!first.isValid())
        return std::nullopt;
    // Counting from the first rolls the day over: "2023-02-30" is February 1 plus 29 days, March
    // 2.
    const QDate date = first.addDays(numbers[2] - 1);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QDate profileBirthdayStart(const std::optional<QString> &birthday, const QDate &today)
{
    // With no readable birthday and today 2024-06-10, this starts at 2006-01-01. The lower bound
    // is applied last and so wins over today.
    QDate start = profileParseYmd(birthday).value_or(QDate(today.year() - 18, 1, 1));
    if (start > today)
        start = today;
    if (start < kProfileFirstBirthday)
        start = kProfileFirstBirthday;
    return start;
}

// The server's own message wins; the status table serves when that message is blank.
QString profileFriendly(const std::exception_ptr &failure)
{
    const std::optional<ProfileCoreFacts> core = profileCoreFactsOf(failure);
    if (!core)
        return QStringLiteral("操作失败，请重试");
    if (!core->message.isEmpty())
        return redact(core->message);
    switch (core->status) {
    case 0: return QStringLiteral("网络不可用，请稍后重试");
    case 401: return QStringLiteral("登录已失效，请重新登录");
    case 413: return QStringLiteral("图片不能超过 200KB");
    case 422: return QStringLiteral("头像格式或尺寸不符");
    default: return QStringLiteral("操作失败，请重试");
    }
}

// Transport failures are sorted out first. A 4xx shows the server's message, as it concerns the
// request, while from 500 on the message is hidden: 413 with a text shows it, 503 with a text does
// not. The last line is reached by a status below 400 that has a message.
QString profileFriendlyUpload(const std::exception_ptr &failure)
{
    debugLog(QStringLiteral("avatar upload failed: ") + redact(failureText(failure)));
    if (failure && looksLikeTransportFailure(failure))
        return QStringLiteral("网络不可用，请检查后重试");
    const std::optional<ProfileCoreFacts> core = profileCoreFactsOf(failure);
    if (!core)
        return QStringLiteral("上传失败，请稍后重试");
    if (core->status >= 400 && core->status <= 499)
        return core->message.isEmpty() ? QStringLiteral("上传失败，请重试") : redact(core->message);
    if (core->status > 499 || core->message.isEmpty())
        return QStringLiteral("上传失败，请稍后重试");
    return redact(core->message);
}

QString profileAvatarTaskKey(const QString &accid, qint64 micros)
{
    return QStringLiteral("avatar-") + accid + QLatin1Char('-') + QString::number(micros);
}

} // namespace orvane
