// SecureEntryCodec::open reads a stored value's file, which anything with access to the data
// folder can replace: raw bytes open to nothing or to an entry without a crash; a value sealed
// here opens to itself; a sealed file with any byte changed opens to nothing.
#include "fuzz_target.h"

#include "platform/data_key.h"
#include "platform/secure_entry_codec.h"

#include <QByteArray>
#include <QString>

namespace {

const orvane::SecureEntryCodec &codec()
{
    static const orvane::SecureEntryCodec made(*orvane::DataKey::fromBytes(QByteArray(orvane::DataKey::kSize, '\x5a')));
    return made;
}

} // namespace

ORVANE_FUZZ_TARGET(secure_entry, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    orvane::fuzz::Input input(data, size);
    switch (input.below(3)) {
    case 0: {
        const QByteArray raw = input.rest();
        (void)codec().open(raw);
        (void)codec().openUtf8(raw);
        return 0;
    }
    case 1: {
        const QString key = QString::fromUtf8(input.piece(512));
        const QString value = QString::fromUtf8(input.rest());
        const std::optional<orvane::SecureEntry> opened = codec().open(codec().seal(key, value));
        FUZZ_CHECK(opened && opened->key == key && opened->value == value);
        return 0;
    }
    default: {
        const QString key = QString::fromUtf8(input.piece(64));
        const QString value = QString::fromUtf8(input.piece(256));
        QByteArray sealed = codec().seal(key, value);
        const size_t at = input.below(size_t(sealed.size()));
        const uint8_t flip = input.byte();
        if (flip == 0)
            return 0;
        sealed[qsizetype(at)] = char(uint8_t(sealed[qsizetype(at)]) ^ flip);
        FUZZ_CHECK(!codec().open(sealed));
        return 0;
    }
    }
}
