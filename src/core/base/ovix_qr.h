#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

// A scanned QR text the client understands: add a friend, join a team, or approve a QR sign-in.
struct OvixQr
{
    enum class Kind { AddQr, JoinQr, WebLoginQr };
    Kind kind;
    QString id; // account id, team id or QR sign-in session id

    bool operator==(const OvixQr &) const = default;
};

QString ovixAddQrHost();
QString ovixAddQrCanonicalHost();

QString ovixAddQrData(const QString &accid);
QString ovixJoinQrData(const QString &teamId);
QString ovixWebLoginQrData(const QString &qrId);

std::optional<OvixQr> parseOvixQr(const QString &text);
bool isOvixTeamId(const QString &text);

// A picked picture handed to the code reader through a private temporary file.
QString writeScanTempImage(const QByteArray &bytes, const QString &suffix);
void deleteScanTempImage(const QString &path);

} // namespace orvane
