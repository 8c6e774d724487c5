#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// One nationality the profile offers; the last ("其它") stores no value.
struct Nation
{
    std::optional<QString> value;
    QString label;
    QString flag;
    QString key;
};

// The six choices of the nationality sheet, in the order shown.
const QList<Nation> &profileNations();

// "flag label" of a choice, as its tile and the region row show it.
QString nationTitle(const Nation &nation);

// The region row's text: a known value or one of its spellings ("UK", "cn", "other") shows its
// choice with the flag, an empty region "🌐 其它", anything else unchanged.
QString nationalityLabel(const std::optional<QString> &region);

// The trimmed text, or "未设置".
QString profileBlank(const std::optional<QString> &text);
inline const QString kProfileUnset = QStringLiteral("未设置");

// "男" for 1, "女" for 2, "保密" otherwise.
QString profileGenderLabel(std::optional<int> gender);

// "YYYY-MM-DD", zero-padded.
QString profileYmd(const QDate &date);
// A stored "Y-M-D" text of at least 10 characters as a date; months and days past their end roll
// into the following ones. None for anything else.
std::optional<QDate> profileParseYmd(const std::optional<QString> &text);

// Where the birthday picker opens: the stored date, else January 1 eighteen years back, kept
// between 1900-01-01 and today.
inline const QDate kProfileFirstBirthday{1900, 1, 1};
QDate profileBirthdayStart(const std::optional<QString> &birthday, const QDate &today);

// The user texts of a failed profile call, and of a failed avatar upload. Server messages pass
// through redact before they are shown.
QString profileFriendly(const std::exception_ptr &failure);
QString profileFriendlyUpload(const std::exception_ptr &failure);

// The storage task of one avatar upload: "avatar-<account>-<microseconds>".
QString profileAvatarTaskKey(const QString &accid, qint64 micros);

inline constexpr int kProfileNicknameMax = 64;
inline constexpr int kProfileSignatureMax = 255;
inline constexpr int kProfileAreaMax = 64;

} // namespace orvane
