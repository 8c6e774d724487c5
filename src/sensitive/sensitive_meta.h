#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane {

// One published version of the sensitive-word list.
struct SensitiveMeta
{
    QString version; // the first 12 characters of sha256
    qint64 count = 0;
    QString updatedAt; // not interpreted
    QString sha256;    // 64 lower-case hexadecimal digits of the word-list bytes

    // The server's {"code": 0, "data": {...}} answer; none unless every field rule holds.
    static std::optional<SensitiveMeta> tryParseEnvelope(const QString &text);
    // The object as stored next to the word list.
    static std::optional<SensitiveMeta> tryParseStored(const QString &text);
    // {"version", "count", "updated_at", "sha256"} in that order, UTF-8.
    QByteArray toJson() const;

    bool operator==(const SensitiveMeta &) const = default;
};

// The bytes of a stored word list with the meta they were verified against.
struct SensitiveCache
{
    QByteArray bytes;
    SensitiveMeta meta;
};

// The text of bytes that are valid UTF-8 throughout; none otherwise (no replacement characters
// slip into a word).
std::optional<QString> strictUtf8(const QByteArray &bytes);

} // namespace orvane
