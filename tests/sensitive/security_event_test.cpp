/*
 * Checks the JSON form in which a security event is queued, the rules a stored event must meet to
 * be read back, and the helpers that make its id and its time text. toJson and fromJson are tested
 * as a pair: what one writes the other must read back as an equal event, and a required field that
 * is missing or wrong gives no event at all.
 */
#include "core/base/core_time.h"
#include "sensitive/security_event.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(QueuedSecurityEvent, JsonFormKeepsKeyOrderAndLeavesOutEmptyFields)
{
    // Instants count microseconds, so 123'000 adds 123 ms and shows up as .123Z.
    QueuedSecurityEvent event{QStringLiteral("login_fail"), QStringLiteral("bad_password"),
                              QStringLiteral("0b7c2c1e-6a0e-4c4f-9d55-2f1f5b8f0a11"), utcInstant(2024, 3, 7, 8, 30, 5) + 123'000,
                              QStringLiteral("dev-1"), QStringLiteral("windows"), 401};
    // Comparing the whole text fixes the key order too; sorted keys would put client_ts first.
    EXPECT_EQ(event.toJson().dump(),
              R"({"event":"login_fail","reason":"bad_password","event_id":"0b7c2c1e-6a0e-4c4f-9d55-2f1f5b8f0a11",)"
              R"("client_ts":"2024-03-07T08:30:05.123Z","device_id":"dev-1","platform":"windows","reason_code":401})");
    EXPECT_EQ(QueuedSecurityEvent::fromJson(event.toJson()), event);

    // An empty text and an unset number both drop their key, and a missing key reads back as the
    // same empty state, so the events still compare equal.
    event.platform.clear();
    event.reasonCode.reset();
    EXPECT_FALSE(event.toJson().contains("platform"));
    EXPECT_FALSE(event.toJson().contains("reason_code"));
    EXPECT_EQ(QueuedSecurityEvent::fromJson(event.toJson()), event);
}

TEST(QueuedSecurityEvent, StoredEventsThatBreakTheRulesAreRefused)
{
    const Json good = {{"event", "send_code_fail"}, {"reason", "cool_down"}, {"event_id", "e1"},
                       {"client_ts", "2024-03-07T08:30:05.000Z"}, {"device_id", "d1"}, {"reason_code", 429}};
    // If the base were refused, the refusals below would prove nothing.
    ASSERT_TRUE(QueuedSecurityEvent::fromJson(good).has_value());

    // Both helpers change a copy, so each case differs from the good event in one key.
    const auto with = [&](const char *key, Json value) {
        Json changed = good;
        changed[key] = std::move(value);
        return changed;
    };
    const auto without = [&](const char *key) {
        Json changed = good;
        changed.erase(key);
        return changed;
    };
    // In the first case event and reason are both known values, but this reason is not allowed for
    // login_fail. The number 7 as an id is refused, not turned into text.
    for (const Json &bad : {with("event", "login_fail"), with("reason", "whatever"), with("event", "other"),
                            without("event"), without("reason"), without("event_id"), without("device_id"),
                            without("client_ts"), with("client_ts", "yesterday"), with("event_id", 7), Json::array()})
        EXPECT_FALSE(QueuedSecurityEvent::fromJson(bad).has_value()) << bad.dump();

    // A reason code of the wrong type costs just that field, because the event is valid without
    // it.
    const auto lenient = QueuedSecurityEvent::fromJson(with("reason_code", "429"));
    ASSERT_TRUE(lenient.has_value());
    EXPECT_FALSE(lenient->reasonCode.has_value());
    EXPECT_TRUE(lenient->platform.isEmpty());
}

TEST(RandomUuidV4, IsAVersionFourUuidInLowerCase)
{
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // The set folds duplicates, so a size of 200 means that no id came twice.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = randomUuidV4();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(IsoUtcMillis, WritesUtcWithMilliseconds)
{
    // 6'999 microseconds are 6.999 ms and give .006: the rest is cut off, not rounded up to .007.
    EXPECT_EQ(isoUtcMillis(utcInstant(2024, 1, 2, 3, 4, 5) + 6'999), QStringLiteral("2024-01-02T03:04:05.006Z"));
    EXPECT_EQ(isoUtcMillis(0), QStringLiteral("1970-01-01T00:00:00.000Z"));
}

} // namespace
} // namespace orvane
