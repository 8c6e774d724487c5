#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>

namespace orvane {

// One request of the product API as a route sees it.
struct DevRequest
{
    QString method;
    QString path;              // without the query
    QStringList args;          // the path's "{}" parts, percent-decoded, in order
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names lower-case
    QByteArray rawBody;
    Json body;                 // the JSON body read through parseJsonIn; null when none
    // Set by the router for a route that needs a session: the token's account and the token.
    QString account;
    QString token;

    QString queryText(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    // The body member as a text; empty when missing or not a text.
    QString text(const char *key) const;
    // The body member as an integer (readJsonInt rules); `fallback` when missing.
    qint64 integer(const char *key, qint64 fallback = 0) const;
    bool has(const char *key) const { return body.is_object() && body.contains(key); }

    // Type-checked readers: a member of the wrong type (or a missing required one) throws
    // DevRefusal 400 kDevBadParameterText. Absent and null are alike.
    QString requireText(const char *key) const;
    std::optional<QString> optionalText(const char *key) const;
    qint64 requireInteger(const char *key) const;
    std::optional<qint64> optionalInteger(const char *key) const;
    std::optional<bool> optionalFlag(const char *key) const;
    // A query member that must be a decimal integer; throws DevRefusal 400 otherwise.
    qint64 requireQueryInteger(const QString &key) const;
    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
};

} // namespace orvane
