/*
 * Reads an update reply in two steps: decodeUpdateJson() turns the bytes into a JSON object, and
 * UpdateManifest::tryParse() takes the fields from it. A missing or unusable version or url, or a
 * refused schema, rejects the whole manifest. The hash, size and notes are optional and fall back
 * to empty or 0.
 */
#include "update/update_manifest.h"

#include "core/base/json_in.h"
#include "core/base/json_read.h"
#include "update/update_versions.h"
#include "update/version_policy.h"

#include <QStringDecoder>
#include <limits>

namespace orvane {
namespace {

// A text field: a string trimmed (blank counts as absent) or the text form of a number.
std::optional<QString> manifestText(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_string()) {
        const QString text = jsonText(*value).trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (value->is_number())
        return jsonTextForm(*value, key);
    return std::nullopt;
}

qint64 manifestSize(const Json &object)
{
    const Json *value = jsonMember(object, "size");
    if (!value)
        return 0;
    qint64 size = 0;
    if (value->is_number()) {
        size = jsonInteger(*value).value_or(0);
    } else {
        std::optional<QString> text;
        try {
            // A JsonParseError here only means that the size is unknown: text stays empty and the
            // manifest is kept with size 0.
            text = jsonTextForm(*value, "size");
        } catch (const JsonParseError &) {
        }
        bool ok = false;
        // The text must be one whole number: "2048" gives 2048, while "2 KB" leaves ok false and
        // gives 0.
        const qint64 parsed = text ? text->toLongLong(&ok) : 0;
        size = ok ? parsed : 0;
    }
    return qMax<qint64>(size, 0);
}

// A manifest without a schema is accepted, but one that gives it as text, such as "1", is not.
bool manifestSchemaAccepted(const Json &object)
{
    const Json *schema = jsonMember(object, "schema");
    if (!schema)
        return true;
    if (!schema->is_number())
        return false;
    // Read as a double so that nothing is cut off before the comparison: 1.0 passes, 1.5 does not.
    const double number = schema->get<double>();
    return number == 1 || number == 2;
}

} // namespace

QString UpdateManifest::sizeLabel() const { return formatByteSize(size); }

std::optional<UpdateManifest> UpdateManifest::tryParse(const Json &value)
{
    if (!value.is_object() || !manifestSchemaAccepted(value))
        return std::nullopt;
    const auto version = manifestText(value, "version");
    const auto url = manifestText(value, "url");
    // The version was trimmed above, so " 1.2.3 " passes although the parser itself refuses
    // blanks.
    if (!version || !url || !tryParseVersion(*version))
        return std::nullopt;
    UpdateManifest manifest;
    manifest.version = *version;
    manifest.url = *url;
    manifest.sha256 = manifestText(value, "sha256").value_or(QString());
    manifest.size = manifestSize(value);
    manifest.notes = manifestText(value, "notes").value_or(QString());
    return manifest;
}

std::optional<Json> decodeUpdateJson(const QByteArray &body)
{
    // Malformed bytes make the whole reply unreadable rather than being replaced.
    QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() means nothing before it.
    // The text itself is not needed, as the parser gets the original bytes. Being stateless, the
    // decoder also reports a sequence cut off at the end of the body.
    [[maybe_unused]] const QString text = strict(body);
    if (strict.hasError())
        return std::nullopt;
    std::optional<Json> parsed = parseJsonIn(body);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

} // namespace orvane
