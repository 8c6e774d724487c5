/*
 * Turns the JSON configuration text compiled into the program into a validated brand, and derives
 * display texts, endpoints, the storage prefix and web host rules from it. The first successful
 * read keeps its result for the process; the display, endpoint and prefix helpers read that shared
 * copy, so they throw StateError when the configuration is bad. Host lists are normalized while
 * the brand is parsed, and widened to their www and api forms only when a host is checked.
 */
#include "core/base/brand.h"

#include "core/transport/errors.h"
#include "core/base/json_in.h"

#include <QUrl>
#include <algorithm>
#include <memory>

namespace orvane {
namespace {

// Also used for a value of the wrong type or a blank one, so the message names the key but not
// which of these went wrong.
StateError missing(const char *key)
{
    return StateError(QStringLiteral("BRAND_CONFIG 缺少 ") + QString::fromLatin1(key));
}

// A text value that is not empty after trimming, kept as written.
QString requiredText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || jsonText(*it).trimmed().isEmpty())
        throw missing(key);
    return jsonText(*it);
}

} // namespace

const Brand &Brand::current()
{
    // A throwing parse leaves the pointer null, so the next read parses again and throws again.
    static std::unique_ptr<Brand> brand;
    if (!brand)
        brand = std::make_unique<Brand>(parse());
    return *brand;
}

Brand Brand::parse() { return parseText(QByteArray(builtInBrandText())); }

Brand Brand::parseText(const QByteArray &text)
{
    if (text.trimmed().isEmpty())
        throw StateError(QStringLiteral("未注入 BRAND_CONFIG（用 scripts/build-brand 构建）"));
    const std::optional<Json> decoded = parseJsonIn(text);
    if (!decoded)
        throw StateError(QStringLiteral("BRAND_CONFIG 不是合法 JSON"));
    if (!decoded->is_object())
        throw StateError(QStringLiteral("BRAND_CONFIG 根必须是对象"));
    return fromJson(*decoded);
}

Brand Brand::fromJson(const Json &object)
{
    const auto hosts = object.find("webHosts");
    if (hosts == object.end() || !hosts->is_array() || hosts->empty())
        throw missing("webHosts");
    QStringList hostTexts;
    for (const auto &host : *hosts) {
        if (!host.is_string())
            throw missing("webHosts");
        hostTexts << jsonText(host);
    }

    const auto features = object.find("features");
    if (features == object.end() || !features->is_object())
        throw missing("features");
    // Collected for validation only; no feature switch is read at run time.
    int booleanFeatures = 0;
    for (const auto &[key, value] : features->items())
        booleanFeatures += value.is_boolean() ? 1 : 0;
    Q_UNUSED(booleanFeatures);

    Brand brand;
    brand.id = requiredText(object, "id");
    brand.displayName = requiredText(object, "displayName");
    brand.displayNameEn = requiredText(object, "displayNameEn");
    brand.welcomeName = requiredText(object, "welcomeName");
    brand.copyright = requiredText(object, "copyright");
    brand.copyrightLink = requiredText(object, "copyrightLink");
    // Result dropped: the key must be present and non-blank, but Brand has no field for it. The
    // same goes for webuiBase and updatesBase below.
    requiredText(object, "packageId");
    brand.siteBase = requiredText(object, "siteBase");
    brand.apiBase = requiredText(object, "apiBase");
    requiredText(object, "webuiBase");
    requiredText(object, "updatesBase");

    // Joined so the array passes through the rules for comma-separated text; one entry holding
    // "a.com,b.com" therefore counts as two hosts.
    brand.webHosts = brandWebHostsFrom(hostTexts.join(QLatin1Char(',')));

    brand.nimAppKey = requiredText(object, "nimAppKey");
    brand.nimLbsUrl = requiredText(object, "nimLbsUrl");
    brand.nimLinkUrl = requiredText(object, "nimLinkUrl");
    brand.primaryColor = requiredText(object, "primaryColor");
    brand.markStyle = requiredText(object, "markStyle");

    // Must be a real JSON boolean: the string "true" fails like an absent key, whereas for
    // development below it just leaves false.
    const auto sendsOnEnter = object.find("composerSendsOnEnter");
    if (sendsOnEnter == object.end() || !sendsOnEnter->is_boolean())
        throw missing("composerSendsOnEnter");
    brand.composerSendsOnEnter = sendsOnEnter->get<bool>();
    // Optional: release brands leave it out.
    if (const auto development = object.find("development"); development != object.end() && development->is_boolean())
        brand.development = development->get<bool>();

    brand.sensitiveNotice = requiredText(object, "sensitiveNotice");
    brand.storagePrefix = requiredText(object, "storagePrefix");

    const auto maps = object.find("maps");
    if (maps != object.end() && maps->is_object()) {
        for (const auto &[key, value] : maps->items()) {
            if (value.is_string())
                brand.maps.insert(qs(key), jsonText(value));
        }
    }
    // Optional; entries that are blank or not strings are skipped rather than failing the parse.
    // Ids are trimmed but keep their case, which systemSenderKeys() folds.
    const auto senders = object.find("systemSenderAccids");
    if (senders != object.end() && senders->is_array()) {
        for (const auto &sender : *senders) {
            if (sender.is_string() && !jsonText(sender).trimmed().isEmpty())
                brand.systemSenderAccids << jsonText(sender).trimmed();
        }
    }
    return brand;
}

QSet<QString> Brand::systemSenderKeys() const
{
    QSet<QString> keys;
    for (const QString &id : systemSenderAccids) {
        if (const QString key = id.trimmed().toLower(); !key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

namespace BrandCopy {
QString welcomeName() { return Brand::current().welcomeName; }
QString appName() { return Brand::current().displayNameEn; }
QString appNameZh() { return Brand::current().displayName; }
QString copyright() { return Brand::current().copyright; }

QString website()
{
    const QString site = Brand::current().siteBase.trimmed();
    if (site.isEmpty())
        return {};
    // A site base without a scheme, such as "example.com", parses as a path, so its host and this
    // result are empty.
    const QUrl url(site, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}
} // namespace BrandCopy

BrandEndpoints BrandEndpoints::of(const Brand &brand)
{
    return {brand.siteBase, brand.apiBase, brand.webHosts};
}

BrandEndpoints BrandEndpoints::current() { return of(Brand::current()); }

QString kStoragePrefix() { return Brand::current().storagePrefix; }

// Trims and lower-cases each part, skips blanks and duplicates and keeps first-seen order: "A.com,
// a.com,,b.com" gives a.com and b.com. One bad part, such as "a.com:80" or the dotless
// "localhost", throws and rejects the whole list.
QStringList brandWebHostsFrom(const QString &text)
{
    QStringList accepted;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString host = part.trimmed().toLower();
        if (host.isEmpty() || accepted.contains(host))
            continue;
        const bool hasBlank = std::any_of(host.begin(), host.end(), [](QChar c) { return c.isSpace(); });
        if (host.contains(QLatin1Char('/')) || host.contains(QLatin1Char(':')) || hasBlank
            || host.startsWith(QLatin1Char('.')) || host.endsWith(QLatin1Char('.'))
            || host.contains(QStringLiteral("..")) || !host.contains(QLatin1Char('.')))
            throw StateError(QStringLiteral("web_hosts 含非法域名"));
        accepted << host;
    }
    return accepted;
}

std::optional<QString> brandWebApex(const QString &host)
{
    QString rest = host.trimmed().toLower();
    if (rest.startsWith(QStringLiteral("www.")) || rest.startsWith(QStringLiteral("api.")))
        rest = rest.mid(4);
    if (rest.isEmpty() || rest.startsWith(QStringLiteral("www.")) || rest.startsWith(QStringLiteral("api."))
        || rest.startsWith(QLatin1Char('.')) || rest.endsWith(QLatin1Char('.')) || rest.contains(QStringLiteral(".."))
        || !rest.contains(QLatin1Char('.')))
        return std::nullopt;
    return rest;
}

QStringList expandBrandWebHosts(const QStringList &hosts)
{
    QStringList out;
    const auto add = [&out](const QString &host) {
        if (!host.isEmpty() && !out.contains(host))
            out << host;
    };
    for (const QString &host : hosts) {
        if (const auto apex = brandWebApex(host)) {
            add(*apex);
            add(QStringLiteral("www.") + *apex);
            add(QStringLiteral("api.") + *apex);
        } else {
            add(host);
        }
    }
    return out;
}

bool brandFilesHostAllowed(const QString &host)
{
    const QString h = host.trimmed().toLower();
    if (h.isEmpty())
        return false;
    const QStringList allowed = expandBrandWebHosts(BrandEndpoints::current().webHosts);
    return std::any_of(allowed.begin(), allowed.end(), [&h](const QString &a) {
        return h == a || h.endsWith(QLatin1Char('.') + a);
    });
}

PocConfig PocConfig::fromEnvironment()
{
    const Brand &brand = Brand::current();
    // Taken from the brand, not from environment variables; the channel is fixed.
    return {brand.apiBase, brand.nimAppKey, QStringLiteral("beta")};
}

QString currentPlatformTag() { return QStringLiteral("windows"); }

// Tags match exactly, case included: "windows" gives 5, "Windows" gives nothing.
std::optional<int> nimClientTypeFor(const QString &tag)
{
    if (tag == QStringLiteral("android") || tag == QStringLiteral("ios"))
        return 8;
    if (tag == QStringLiteral("ipad") || tag == QStringLiteral("windows") || tag == QStringLiteral("macos"))
        return 5;
    if (tag == QStringLiteral("web") || tag == QStringLiteral("webui"))
        return 16;
    return std::nullopt;
}

} // namespace orvane
