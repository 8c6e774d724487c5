#pragma once

#include "core/base/json.h"
#include "core/transport/errors.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

enum class CommonPhraseKind { text, image };

// "text" / "image".
QString commonPhraseKindName(CommonPhraseKind kind);
std::optional<CommonPhraseKind> commonPhraseKindFromName(const QString &name);

// One ready-made snippet of the user's: a text, or a picture kept as a file in the account
// folder. Immutable; a change makes a copy.
struct CommonPhrase
{
    // "p", microseconds since the epoch, "_", a sequence number.
    QString id;
    CommonPhraseKind kind = CommonPhraseKind::text;
    std::optional<QString> text;
    // The picture file's name in the account folder.
    std::optional<QString> imagePath;
    // Milliseconds since the epoch.
    qint64 created = 0;

    CommonPhrase copyWith(std::optional<QString> newText = std::nullopt,
                          std::optional<QString> newImagePath = std::nullopt) const;

    // None unless every field an entry needs is there and sound: an entry read from disk is
    // outside input (a hand-edited or damaged index), and a picture name reaches a path.
    static std::optional<CommonPhrase> fromJson(const Json &value);
    Json toJson() const;

    bool operator==(const CommonPhrase &) const = default;
};

// A failure whose message is the one user text to show.
class CommonPhraseException : public Failure
{
public:
    using Failure::Failure;
};

inline const QString kCommonPhraseInvalidImage = QStringLiteral("图片无效");
inline const QString kCommonPhraseEmptyInput = QStringLiteral("请输入话术内容");
inline const QString kCommonPhraseTooLong = QStringLiteral("话术不能超过 5000 字");
inline const QString kCommonPhraseEmptyText = QStringLiteral("话术内容为空");
inline const QString kCommonPhraseImageGone = QStringLiteral("图片已丢失，请在「常用话术」里重新选择");
// In UTF-16 code units.
inline constexpr int kCommonPhraseMaxLength = 5000;

// Earliest first; equal times by id.
void sortCommonPhrases(QList<CommonPhrase> &phrases);
// The entries of an index text that are sound, sorted; nothing for a missing, blank or
// malformed index.
QList<CommonPhrase> decodeCommonPhrases(const std::optional<QString> &text);
// {"v": 1, "items": [...]} in the order given.
QString encodeCommonPhrases(const QList<CommonPhrase> &phrases);

// The account's folder name: letters, digits, "_", "@" and "-" kept, anything else "_";
// "guest" for a blank id.
QString commonPhraseAccountSegment(const QString &accountId);
// 1 to 96 of [A-Za-z0-9_-], a dot, 1 to 8 of [a-z0-9].
bool isCommonPhraseFileName(const QString &name);
// The lower-cased extension of the picked name when it is 1 to 8 of [a-z0-9], else "jpg".
QString commonPhraseImageExt(const std::optional<QString> &pickedName);
// The trimmed text; fails with the user text for a blank or too long one.
QString cleanCommonPhraseText(const QString &text);
// One counter for the whole process, shared by ids and picture names, wrapping at 1,000,000.
int nextCommonPhraseSequence();

} // namespace orvane
