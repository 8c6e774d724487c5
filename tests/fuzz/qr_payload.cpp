// parseOvixQr reads a scanned text as the brand's add-friend, join-team or sign-in code; an id
// it reads, written back in its own form, reads the same.
#include "fuzz_target.h"

#include "core/base/ovix_qr.h"

#include <QString>

ORVANE_FUZZ_TARGET(qr_payload, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<orvane::OvixQr> qr = orvane::parseOvixQr(text);
    if (!qr)
        return 0;
    FUZZ_CHECK(!qr->id.isEmpty());
    QString written;
    switch (qr->kind) {
    case orvane::OvixQr::Kind::AddQr: written = orvane::ovixAddQrData(qr->id); break;
    case orvane::OvixQr::Kind::JoinQr: written = orvane::ovixJoinQrData(qr->id); break;
    case orvane::OvixQr::Kind::WebLoginQr: written = orvane::ovixWebLoginQrData(qr->id); break;
    }
    const std::optional<orvane::OvixQr> again = orvane::parseOvixQr(written);
    FUZZ_CHECK(again && *again == *qr);
    return 0;
}
