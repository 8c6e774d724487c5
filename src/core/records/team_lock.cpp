/*
 * Works out whether a team is locked from loosely typed server values and words the result for
 * members. The parse functions bring status, ban mark and team id into one form each and answer
 * bad input with none or 0 instead of failing. teamLockStateOf weighs those marks into one state,
 * and teamLockNoticeText turns the state into a notice, with the expected thaw day when one is
 * known.
 */
#include "core/records/team_lock.h"

#include "core/base/json_read.h"

#include <QDateTime>
#include <cmath>

namespace orvane {

QString teamLockStateText(TeamLockState state)
{
    switch (state) {
    case TeamLockState::None: return QStringLiteral("TeamLockState.none");
    case TeamLockState::Banned: return QStringLiteral("TeamLockState.banned");
    case TeamLockState::Frozen: return QStringLiteral("TeamLockState.frozen");
    case TeamLockState::Deleted: return QStringLiteral("TeamLockState.deleted");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("TeamLockState.none");
}

std::optional<QString> parseTeamStatusText(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("normal") || t == QLatin1String("banned") || t == QLatin1String("frozen")
        || t == QLatin1String("deleted"))
        return t;
    return std::nullopt;
}

std::optional<QString> parseTeamStatus(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return parseTeamStatusText(qs(value.get_ref<const std::string &>()));
}

qint64 parseTeamBanStatus(const Json &value)
{
    if (auto n = jsonInteger(value))
        return *n;
    if (value.is_string()) {
        bool ok = false;
        // The whole trimmed text must be a number that fits 64 bits: " 1 " gives 1, while "1a" or
        // an overflowing text clears ok and gives 0.
        const qint64 n = qs(value.get_ref<const std::string &>()).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

std::optional<QString> normalizeTeamIdToken(const Json &value)
{
    // Integers are handled apart from doubles because a double holds every whole number exactly
    // only up to 2^53; a longer id could change its digits on the way.
    if (value.is_number_integer() || value.is_number_unsigned())
        return jsonTextForm(value, "team_id");
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        // std::round rounds halves away from zero; whole doubles print without exponent.
        const double rounded = std::round(d) + 0.0; // -0.4 rounds to -0; write it as 0
        return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0);
    }
    if (value.is_string()) {
        QString t = qs(value.get_ref<const std::string &>()).trimmed();
        if (!t.isEmpty())
            return t;
    }
    return std::nullopt;
}

TeamLockState teamLockStateOf(qint64 banStatus, bool frozen, std::optional<Instant> frozenAt,
                              const std::optional<QString> &status)
{
    if (status) {
        if (const auto s = parseTeamStatusText(*status)) {
            if (*s == QLatin1String("banned"))
                return TeamLockState::Banned;
            if (*s == QLatin1String("frozen"))
                return TeamLockState::Frozen;
            if (*s == QLatin1String("deleted"))
                return TeamLockState::Deleted;
            // Only "normal" is left here. Returning at once keeps the ban and freeze marks below
            // from being consulted; an unrecognised text does reach them.
            return TeamLockState::None;
        }
    }
    // Exactly 1 bans; any other number leaves the decision to the freeze marks. The ban is tested
    // first, so a team with both marks is Banned.
    if (banStatus == 1)
        return TeamLockState::Banned;
    // The presence of a freeze time is enough, even with the flag false; the time itself is not
    // compared with the clock.
    if (frozen || frozenAt)
        return TeamLockState::Frozen;
    return TeamLockState::None;
}

std::optional<QString> teamLockNoticeText(TeamLockState lock, std::optional<Instant> frozenUntil)
{
    switch (lock) {
    case TeamLockState::None: return std::nullopt;
    case TeamLockState::Banned: return QStringLiteral("该群已被管理员封禁，成员无法发言");
    case TeamLockState::Frozen: {
        QString text = QStringLiteral("该群已被冻结，成员暂时无法发言");
        // The end time matters only in this state; for the others it is ignored.
        if (frozenUntil)
            text += QStringLiteral("（") + formatFrozenUntilHint(*frozenUntil) + QStringLiteral("）");
        return text;
    }
    case TeamLockState::Deleted: return QStringLiteral("群已删除");
    }
    return std::nullopt;
}

QString formatFrozenUntilHint(Instant until)
{
    // Floor to the millisecond so that instants before 1970 land on the right day.
    const qint64 millis = until >= 0 ? until / 1000 : -((-until + 999) / 1000);
    // For -1 microsecond the line above gives -(1000 / 1000) = -1 ms, still 31 December 1969 in
    // UTC, where plain division would give 0 and so 1 January. The day shown depends on the
    // machine's time zone.
    const QDate day = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime).date();
    return QStringLiteral("预计 %1 月 %2 日自动解冻").arg(day.month()).arg(day.day());
}

} // namespace orvane
