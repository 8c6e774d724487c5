// Every record parser against hostile input: each key removed or replaced by every JSON
// type, extremes and nesting far deeper than any recursion could survive. A parser either
// gives a record or refuses with JsonParseError; it never crashes or throws anything else.
#include "core/records/chat_card.h"
#include "core/records/chat_location.h"
#include "core/records/chat_media.h"
#include "core/records/chat_mention.h"
#include "core/records/chat_message.h"
#include "core/records/chat_quote.h"
#include "core/records/conversation_summary.h"
#include "core/transport/core_exception.h"
#include "core/base/core_time.h"
#include "core/base/json_read.h"
#include "core/records/read_receipt.h"
#include "core/records/speak_span.h"
#include "core/records/team_profile.h"

#include "manual_time.h"

#include <functional>
#include <limits>
#include <type_traits>
#include <variant>

#include <gtest/gtest.h>

namespace orvane {
namespace {

static_assert(!std::is_base_of_v<CoreException, JsonParseError>);
static_assert(std::is_base_of_v<Failure, JsonParseError>);

constexpr int kHostileDepth = 200000;

Json robustDeepArray()
{
    Json root = Json::array();
    Json *at = &root;
    for (int i = 0; i < kHostileDepth; ++i) {
        at->push_back(Json::array());
        at = &at->back();
    }
    return root;
}

Json robustDeepObject()
{
    Json root = Json::object();
    Json *at = &root;
    for (int i = 0; i < kHostileDepth; ++i)
        at = &((*at)["k"] = Json::object());
    return root;
}

std::vector<std::function<Json()>> hostileValues()
{
    return {
        [] { return Json(); },
        [] { return Json(true); },
        [] { return Json(false); },
        [] { return Json(0); },
        [] { return Json(-1); },
        [] { return Json(1.5); },
        [] { return Json(-1e300); },
        [] { return Json(1e300); },
        [] { return Json(std::numeric_limits<quint64>::max()); },
        [] { return Json(std::numeric_limits<qint64>::min()); },
        [] { return Json(""); },
        [] { return Json("  "); },
        [] { return Json("x"); },
        [] { return Json("1"); },
        [] { return Json(std::string("\xFF\xFE bad utf8 \xC3", 14)); },
        [] { return Json(std::string(100000, 'w')); },
        [] { return Json::array(); },
        [] { return Json::object(); },
        [] { return Json::array({1, "a", nullptr}); },
        [] { return Json{{"a", 1}}; },
        [] { return robustDeepArray(); },
        [] { return robustDeepObject(); },
    };
}

using RobustStep = std::variant<std::string, std::size_t>;
using RobustPath = std::vector<RobustStep>;

void collectRobustPaths(const Json &value, RobustPath &at, std::vector<RobustPath> &out)
{
    if (value.is_object()) {
        for (const auto &item : value.items()) {
            at.emplace_back(item.key());
            out.push_back(at);
            collectRobustPaths(item.value(), at, out);
            at.pop_back();
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            at.emplace_back(i);
            out.push_back(at);
            collectRobustPaths(value[i], at, out);
            at.pop_back();
        }
    }
}

Json &locateRobustPath(Json &root, const RobustPath &path, std::size_t steps)
{
    Json *at = &root;
    for (std::size_t i = 0; i < steps; ++i) {
        if (const auto *key = std::get_if<std::string>(&path[i]))
            at = &(*at)[*key];
        else
            at = &(*at)[std::get<std::size_t>(path[i])];
    }
    return *at;
}

void removeAtRobustPath(Json &root, const RobustPath &path)
{
    Json &parent = locateRobustPath(root, path, path.size() - 1);
    if (const auto *key = std::get_if<std::string>(&path.back()))
        parent.erase(*key);
    else
        parent.erase(std::get<std::size_t>(path.back()));
}

QString describeRobustPath(const RobustPath &path)
{
    QString out;
    for (const RobustStep &step : path)
        out += std::holds_alternative<std::string>(step) ? QStringLiteral(".") + qs(std::get<std::string>(step))
                                                         : QStringLiteral("[%1]").arg(std::get<std::size_t>(step));
    return out;
}

// Runs the parser; only a JsonParseError may stop it.
void expectParsesOrRefuses(const std::function<void()> &parse, const QString &where)
{
    try {
        parse();
    } catch (const JsonParseError &) {
    } catch (const CoreException &e) {
        ADD_FAILURE() << where.toStdString() << ": a CoreException " << e.what();
    } catch (const std::exception &e) {
        ADD_FAILURE() << where.toStdString() << ": " << e.what();
    }
}

// Every variant of the sample: each key removed, each value (and the whole) replaced. The
// hostile values are built once and swapped in and out: a deep value is never copied.
void forEachVariant(const Json &sample, const std::function<void(const Json &, const QString &)> &check)
{
    std::vector<RobustPath> paths;
    RobustPath at;
    collectRobustPaths(sample, at, paths);
    static std::vector<Json> hostile = [] {
        std::vector<Json> values;
        for (const auto &make : hostileValues())
            values.push_back(make());
        return values;
    }();
    for (std::size_t h = 0; h < hostile.size(); ++h)
        check(hostile[h], QStringLiteral("<whole> #%1").arg(h));
    for (const RobustPath &path : paths) {
        Json removed = sample;
        removeAtRobustPath(removed, path);
        check(removed, describeRobustPath(path) + QStringLiteral(" removed"));
        for (std::size_t h = 0; h < hostile.size(); ++h) {
            Json variant = sample;
            std::swap(locateRobustPath(variant, path, path.size()), hostile[h]);
            check(variant, describeRobustPath(path) + QStringLiteral(" #%1").arg(h));
            std::swap(locateRobustPath(variant, path, path.size()), hostile[h]);
        }
    }
}

const char *const kMessageSample = R"({
    "id": 1, "sender_accid": "a1", "receiver_accid": "a2", "client_msg_id": "c1", "server_msg_id": "s1",
    "sender_nickname": "Ann", "body": "", "sent_at": "2024-03-07T08:00:00+08:00", "status": "sent", "kind": "text",
    "recalled": false, "recalled_by": "a1",
    "read_receipt": {"available": true, "read_count": 1, "total": 2, "all_read": false},
    "media": {"url": "https://x/a", "name": "a", "size": 1, "ext": "png", "md5": "", "width": 1, "height": 2,
              "dur": 3, "thumb_url": "https://x/t"},
    "location": {"lat": 1.5, "lng": "2.5", "title": "t", "address": "a"},
    "card": {"type": "contact", "accid": "a3", "team_id": "t", "name": "n", "avatar": "v"},
    "server_extension": "{\"quote\":{\"serverId\":\"s\",\"text\":\"q\"},\"mentions\":[\"a\",{\"accid\":\"b\"}]}"})";

const char *const kConversationSample = R"({
    "id": 1, "conv_type": "team", "unread": 2, "muted": true,
    "peer": {"conv_type": "team", "accid": "a", "nickname": "n", "avatar_url": "u", "team_id": "t", "teamId": 5,
             "tid": 6.5, "name": "Crew", "member_count": 3, "status": "frozen", "ban_status": "1", "frozen": true,
             "frozen_at": "2024-01-01", "frozen_until": "2024-01-02T00:00Z"},
    "last": {"body": "b", "at": "2024-01-01T00:00:00Z", "sender_nickname": "s", "sender_accid": "a",
             "server_msg_id": 77}})";

const char *const kTeamSample = R"({
    "team_id": "t1", "name": "Crew", "owner_accid": "o", "member_count": 2, "conversation_id": 9,
    "members": [{"accid": "o", "nickname": "O", "role": 1, "avatar_url": "u", "team_nick": "tn", "chat_banned": true},
                {"accid": "m", "role": "admin"}],
    "avatar_url": "u", "group_read_available": true, "status": "normal", "ban_status": 0, "frozen": false,
    "frozen_at": "2024-01-01", "frozen_until": "2024-01-02", "announcement": "a",
    "my_announcement_seen_hash": "0123456789abcdef", "intro": "i", "chat_banned_mode": 1,
    "speak_window_start": 600, "speak_window_end": 700,
    "speak_windows": [[540, 1080], {"start": 1320, "end": 360}],
    "invite_mode": 1, "server_extension": "{\"card_disabled\":0}", "member_limit": 50,
    "quota_overflow_hint": "h", "level_id": 1, "level_name": "L", "join_mode": 0, "customer_extension": "c",
    "level_rank": 1, "badge_url": "b", "badge_display": "d", "quota_overflow": true})";

TEST(RecordsRobustness, MessageParser)
{
    test::ManualTime time;
    forEachVariant(Json::parse(kMessageSample), [&](const Json &map, const QString &where) {
        expectParsesOrRefuses([&] { parseChatMessage(map, QStringLiteral("fb"), std::nullopt, time); }, where);
        expectParsesOrRefuses([&] { parseMessageReadReceipt(map); }, where);
        EXPECT_NO_THROW(ChatCard::fromJson(map)) << where.toStdString();
        EXPECT_NO_THROW(parseLocationMap(map)) << where.toStdString();
        expectParsesOrRefuses([&] { ChatMedia::fromJson(map); }, where);
    });
}

TEST(RecordsRobustness, NestedMessageObjects)
{
    const Json sample = Json::parse(kMessageSample);
    for (const char *key : {"media", "location", "card", "read_receipt"}) {
        forEachVariant(sample[key], [&](const Json &value, const QString &where) {
            EXPECT_NO_THROW(ChatCard::fromJson(value)) << key << where.toStdString();
            EXPECT_NO_THROW(parseLocationMap(value)) << key << where.toStdString();
            expectParsesOrRefuses([&] { ChatMedia::fromJson(value); }, where);
            expectParsesOrRefuses([&] { parseMessageReadReceipt(value); }, where);
        });
    }
}

TEST(RecordsRobustness, ConversationParser)
{
    forEachVariant(Json::parse(kConversationSample), [](const Json &map, const QString &where) {
        expectParsesOrRefuses([&] { parseConversationSummary(map); }, where);
        if (map.is_object() && map.contains("peer"))
            expectParsesOrRefuses([&] { parsePeerInfo(map["peer"], QStringLiteral("team")); }, where);
    });
}

TEST(RecordsRobustness, TeamParser)
{
    forEachVariant(Json::parse(kTeamSample), [](const Json &map, const QString &where) {
        expectParsesOrRefuses(
            [&] {
                const TeamProfile profile = parseTeamProfile(map);
                teamCardDisabledOf(&profile);
                profile.effectiveSpeakWindows();
            },
            where);
    });
}

TEST(RecordsRobustness, LenientValueReaders)
{
    for (const auto &make : hostileValues()) {
        const Json value = make();
        EXPECT_NO_THROW(parseCoreTime(value));
        EXPECT_NO_THROW(parseTeamStatus(value));
        EXPECT_NO_THROW(parseTeamBanStatus(value));
        EXPECT_NO_THROW(normalizeTeamIdToken(value));
        EXPECT_NO_THROW(teamMemberRoleOf(value));
        expectParsesOrRefuses([&] { parseSpeakWindows(&value, 1, 2); }, QStringLiteral("speak windows"));
    }
}

TEST(RecordsRobustness, ExtensionTexts)
{
    const QString extension = qs(Json::parse(kMessageSample)["server_extension"].get<std::string>());
    const QString deep = QStringLiteral(R"({"quote":{"serverId":"s","text":)") + QString(kHostileDepth, QLatin1Char('['))
        + QStringLiteral(R"(}, "mentions":[{"accid":)") + QString(kHostileDepth, QLatin1Char('{'));
    QStringList texts{deep, QString(kHostileDepth, QLatin1Char('[')) + QStringLiteral("quote mentions")};
    // Every truncation of a well-formed extension.
    for (qsizetype n = 0; n <= extension.size(); ++n)
        texts.append(extension.left(n));
    TeamProfile team;
    for (const QString &text : texts) {
        EXPECT_NO_THROW(decodeQuoteExtension(text));
        EXPECT_NO_THROW(decodeChatMentions(text));
        team.serverExtension = text;
        EXPECT_NO_THROW(teamCardDisabledOf(&team));
        EXPECT_NO_THROW(parseCoreTimeText(text));
    }
    EXPECT_TRUE(decodeQuoteExtension(extension).has_value());
    EXPECT_EQ(decodeChatMentions(extension).size(), 2);
}

} // namespace
} // namespace orvane
