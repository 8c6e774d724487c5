/*
 * Builds the QR texts for adding a friend, joining a team and web sign-in, and reads scanned texts
 * back into a kind and an id. Texts are built on the host of the API base address; reading accepts
 * only hosts derived from the brand's configured web hosts, with a wider list for sign-in than for
 * add and join. It also checks team ids and keeps the temporary image for a scan.
 */
#include "core/base/ovix_qr.h"

#include "core/base/brand.h"
#include "core/base/private_temp.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace orvane {
namespace {

QStringList qrHosts()
{
    const QStringList expanded = expandBrandWebHosts(BrandEndpoints::current().webHosts);
    QStringList kept;
    for (const QString &candidate : {ovixAddQrHost(), ovixAddQrCanonicalHost()}) {
        if (!candidate.isEmpty() && !candidate.startsWith(QStringLiteral("www.")) && !kept.contains(candidate)
            && expanded.contains(candidate))
            kept << candidate;
    }
    return kept;
}

QStringList webLoginHosts()
{
    QStringList hosts;
    for (const QString &host : qrHosts() + expandBrandWebHosts(BrandEndpoints::current().webHosts)) {
        if (!host.isEmpty() && !hosts.contains(host))
            hosts << host;
    }
    return hosts;
}

// Joins the hosts into a regex alternation, for example a\.example|b\.example. Escaping keeps a
// dot from matching any character; callers must wrap the result in a group, or the alternation
// would split their whole pattern.
QString hostPattern(const QStringList &hosts)
{
    QStringList escaped;
    for (const QString &host : hosts)
        escaped << QRegularExpression::escape(host);
    return escaped.join(QLatin1Char('|'));
}

std::optional<QString> matchQr(const QString &pattern, const QString &text)
{
    const QRegularExpression re(pattern);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Group 1 is the scheme and group 2 the id, so every pattern passed in must keep that order.
    return m.captured(2);
}

} // namespace

// The host alone, without scheme, port or path; an API base that gives no host falls back to the
// canonical one.
QString ovixAddQrHost()
{
    const QUrl url(BrandEndpoints::current().apiBase);
    if (!url.isValid() || url.host().isEmpty())
        return ovixAddQrCanonicalHost();
    return url.host();
}

QString ovixAddQrCanonicalHost()
{
    for (const QString &host : expandBrandWebHosts(BrandEndpoints::current().webHosts)) {
        if (!host.startsWith(QStringLiteral("www.")) && !host.startsWith(QStringLiteral("api.")))
            return host;
    }
    return {};
}

QString ovixAddQrData(const QString &accid) { return QStringLiteral("https://%1/add/").arg(ovixAddQrHost()) + accid; }

QString ovixJoinQrData(const QString &teamId) { return QStringLiteral("https://%1/join/").arg(ovixAddQrHost()) + teamId; }

QString ovixWebLoginQrData(const QString &qrId)
{
    return QStringLiteral("https://%1/webui/qr/").arg(ovixAddQrHost()) + qrId;
}

// The three path prefixes exclude each other, so at most one pattern can match. Matching is
// case-sensitive and the text is not trimmed: a leading blank gives none.
std::optional<OvixQr> parseOvixQr(const QString &text)
{
    const QString qr = hostPattern(qrHosts());
    const QString web = hostPattern(webLoginHosts());
    // An empty host list must match nothing, not every host.
    if (!web.isEmpty()) {
        if (auto id = matchQr(QStringLiteral("^(https?)://(?:%1)/webui/qr/([A-Za-z0-9_-]{16,80})$").arg(web), text))
            return OvixQr{OvixQr::Kind::WebLoginQr, *id};
    }
    if (!qr.isEmpty()) {
        if (auto id = matchQr(QStringLiteral("^(https?)://(?:%1)/add/([A-Za-z0-9]{2,64})$").arg(qr), text))
            return OvixQr{OvixQr::Kind::AddQr, *id};
        if (auto id = matchQr(QStringLiteral("^(https?)://(?:%1)/join/([A-Za-z0-9]{1,64})$").arg(qr), text))
            return OvixQr{OvixQr::Kind::JoinQr, *id};
    }
    return std::nullopt;
}

// Trims first, unlike parseOvixQr, so " T42 " passes; the id length limits are those of a join
// code.
bool isOvixTeamId(const QString &text)
{
    static const QRegularExpression teamId(QStringLiteral("^[A-Za-z0-9]{1,64}$"));
    return teamId.match(text.trimmed()).hasMatch();
}

QString writeScanTempImage(const QByteArray &bytes, const QString &suffix) { return writePrivateTempFile(bytes, suffix); }

void deleteScanTempImage(const QString &path) { QFile::remove(path); }

} // namespace orvane
