#pragma once

#include "core/base/json.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// The built-in brand configuration text, compiled in at build time.
const char *builtInBrandText();

struct Brand
{
    QString id;
    QString displayName;
    QString displayNameEn;
    QString welcomeName;
    QString copyright;
    QString copyrightLink;
    QString siteBase;
    QString apiBase;
    QStringList webHosts;
    QString nimAppKey;
    QString nimLbsUrl;
    QString nimLinkUrl;
    QString primaryColor;
    QString markStyle;
    bool composerSendsOnEnter = false;
    // A development build (the development server's brand): design-review samples may show.
    bool development = false;
    QString sensitiveNotice;
    QString storagePrefix;
    QMap<QString, QString> maps;
    // The IM accounts that speak for the service (official notices, team administration);
    // pushes from any other account never pass for the service's own.
    QStringList systemSenderAccids;

    // The process-wide brand, parsed on first read; a failed parse fails every read.
    static const Brand &current();
    // Parses and validates the built-in text; fails with StateError.
    static Brand parse();
    static Brand parseText(const QByteArray &text);
    static Brand fromJson(const Json &object);

    // The system senders trimmed and lower-cased, to compare account ids against.
    QSet<QString> systemSenderKeys() const;

    bool paintedMark() const { return markStyle == QStringLiteral("painted"); }
};

namespace BrandCopy {
QString welcomeName();
QString appName();
QString appNameZh();
QString copyright();
QString website();
} // namespace BrandCopy

struct BrandEndpoints
{
    QString siteBase;
    QString apiBase;
    QStringList webHosts;

    static BrandEndpoints of(const Brand &brand);
    static BrandEndpoints current();
};

// Every secure-storage key begins with it.
QString kStoragePrefix();

QStringList brandWebHostsFrom(const QString &text);
QStringList expandBrandWebHosts(const QStringList &hosts);
std::optional<QString> brandWebApex(const QString &host);
bool brandFilesHostAllowed(const QString &host);

struct PocConfig
{
    QString apiBase;
    QString nimAppKey;
    QString channel;

    static PocConfig fromEnvironment();
};

// Protocol values the server relies on: this client always reports itself as "windows".
QString currentPlatformTag();
std::optional<int> nimClientTypeFor(const QString &tag);

} // namespace orvane
