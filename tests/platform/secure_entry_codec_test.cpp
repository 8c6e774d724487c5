/*
 * Checks that a sealed entry can be written and read through either the UTF-8 or the QString
 * methods of the codec, and that the UTF-8 open gives no entry for damaged, cut, empty or foreign
 * input.
 */
#include "platform/secure_entry_codec.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Equal fills give equal keys, so two codecs differ only when their fill does. The array has
// exactly kSize bytes, which is why the optional is dereferenced unchecked.
SecureEntryCodec codecUnder(char fill)
{
    return SecureEntryCodec(*DataKey::fromBytes(QByteArray(DataKey::kSize, fill)));
}

// The UTF-8 doors and the text doors are one format: whatever one seals, the other opens.
TEST(SecureEntryCodecTest, Utf8AndTextFormsOpenEachOther)
{
    const SecureEntryCodec codec = codecUnder('\x21');
    // Covers text that takes several bytes per character, a null value and an empty key.
    const struct
    {
        QString key;
        QString value;
    } cases[] = {
        {QStringLiteral("ov123456789"), QStringLiteral("{\"messages\":[\"今天的会议改到下午三点\"]}")},
        {QStringLiteral("账号😀"), QString()},
        {QString(), QStringLiteral("x")},
    };
    for (const auto &item : cases) {
        const QByteArray utf8 = item.value.toUtf8();
        const QByteArray fromBytes = codec.sealUtf8(item.key, utf8);
        const QByteArray fromText = codec.seal(item.key, item.value);
        EXPECT_EQ(fromBytes.size(), fromText.size()) << item.key.toStdString();

        const std::optional<SecureEntry> opened = codec.open(fromBytes);
        ASSERT_TRUE(opened) << item.key.toStdString();
        EXPECT_EQ(opened->key, item.key);
        // QString compares null and empty as equal, so the entry without a value passes in either
        // form.
        EXPECT_EQ(opened->value, item.value);

        const std::optional<SecureUtf8Entry> raw = codec.openUtf8(fromText);
        ASSERT_TRUE(raw) << item.key.toStdString();
        EXPECT_EQ(raw->key, item.key);
        EXPECT_EQ(raw->value, utf8);
    }
}

TEST(SecureEntryCodecTest, Utf8OpenRefusesWhatTheTextOpenRefuses)
{
    const SecureEntryCodec codec = codecUnder('\x21');
    const QByteArray sealed = codec.sealUtf8(QStringLiteral("ov1"), QByteArrayLiteral("{\"a\":1}"));

    QByteArray tampered = sealed;
    // Flips one bit of the last byte and keeps the length, so the refusal cannot come from the
    // size.
    tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 0x01);
    EXPECT_FALSE(codec.openUtf8(tampered));
    EXPECT_FALSE(codec.openUtf8(sealed.left(sealed.size() - 1)));
    EXPECT_FALSE(codecUnder('\x22').openUtf8(sealed)) << "another data key";
    EXPECT_FALSE(codec.openUtf8(QByteArray()));
}

} // namespace
} // namespace orvane
