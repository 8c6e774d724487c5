/*
 * Pins the form of the storage keys, since a changed key would no longer find the values stored
 * under the old one.
 */
#include "platform/store_key.h"

#include "core/base/brand.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(StoreKey, PrefixDotNameAndTheAccountOrGuest)
{
    const QString p = kStoragePrefix();
    // With an empty prefix the comparisons below would prove nothing about it.
    ASSERT_FALSE(p.isEmpty());
    EXPECT_EQ(storeKey(QStringLiteral("notify_user_settings")), p + QStringLiteral(".notify_user_settings"));
    const struct
    {
        QString account;
        QString ending;
    } cases[] = {
        {QStringLiteral("u123"), QStringLiteral(".stick_top.u123")},
        {QStringLiteral("  u123 "), QStringLiteral(".stick_top.u123")},
        {QStringLiteral("Ov00123456"), QStringLiteral(".stick_top.Ov00123456")}, // case is kept
        {QString(), QStringLiteral(".stick_top.guest")},
        {QStringLiteral("   "), QStringLiteral(".stick_top.guest")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountStoreKey(QStringLiteral("stick_top"), c.account), p + c.ending) << c.account.toStdString();
}

} // namespace
} // namespace orvane
