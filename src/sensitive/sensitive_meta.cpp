/*
 * Reads and writes the description of a word list. The server's envelope and the stored object go
 * through the same field check, which gives a complete meta or none, so callers never see a
 * half-filled one. The strict UTF-8 conversion guards the step from raw bytes to text.
 */
#include "sensitive/sensitive_meta.h"

#include "core/base/json.h"
#include "core/base/json_in.h"
#include "core/base/json_read.h"

#include <QRegularExpression>
#include <QUtf8StringView>

namespace orvane {
namespace {

constexpr qsizetype kSensitiveVersionLength = 12;

std::optional<SensitiveMeta> sensitiveMetaOf(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    const Json *version = jsonMember(data, "version");
    const Json *count = jsonMember(data, "count");
    const Json *updatedAt = jsonMember(data, "updated_at");
    const Json *sha256 = jsonMember(data, "sha256");
    // Presence and type are settled here, before the values are read out below.
    if (!version || !version->is_string() || !updatedAt || !updatedAt->is_string() || !sha256 || !sha256->is_string()
        || !count || !count->is_number())
        return std::nullopt;
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    SensitiveMeta meta;
    meta.version = jsonText(*version);
    meta.updatedAt = jsonText(*updatedAt);
    meta.sha256 = jsonText(*sha256);
    const std::optional<qint64> whole = jsonInteger(*count);
    // The length check is needed beside the prefix check: for a digest starting "0123456789ab",
    // the version "0123" is a prefix as well, but only all 12 characters pass.
    if (!whole || *whole < 0 || meta.updatedAt.isEmpty() || !hex64.match(meta.sha256).hasMatch()
        || meta.version.size() != kSensitiveVersionLength || !meta.sha256.startsWith(meta.version))
        return std::nullopt;
    meta.count = *whole;
    return meta;
}

} // namespace

std::optional<SensitiveMeta> SensitiveMeta::tryParseEnvelope(const QString &text)
{
    const std::optional<Json> envelope = parseJsonIn(text);
    if (!envelope || !envelope->is_object())
        return std::nullopt;
    const Json *code = jsonMember(*envelope, "code");
    const Json *data = jsonMember(*envelope, "data");
    // The data may still be of any JSON type here; sensitiveMetaOf refuses what is not an object.
    if (!code || !code->is_number() || *code != 0 || !data)
        return std::nullopt;
    return sensitiveMetaOf(*data);
}

std::optional<SensitiveMeta> SensitiveMeta::tryParseStored(const QString &text)
{
    const std::optional<Json> stored = parseJsonIn(text);
    return stored ? sensitiveMetaOf(*stored) : std::nullopt;
}

QByteArray SensitiveMeta::toJson() const
{
    // These are the keys sensitiveMetaOf looks up; a renamed one would make stored metas
    // unreadable.
    Json out = Json::object();
    out["version"] = utf8(version);
    out["count"] = count;
    out["updated_at"] = utf8(updatedAt);
    out["sha256"] = utf8(sha256);
    return QByteArray::fromStdString(out.dump());
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Checked beforehand because fromUtf8 reports no error for invalid bytes.
    if (!QUtf8StringView(bytes).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace orvane
