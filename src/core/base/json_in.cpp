#include "core/base/json_in.h"

#include "core/transport/errors.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace orvane {
namespace {

// Objects up to this many keys look for repeated keys by a plain scan; larger ones sort.
constexpr std::size_t kJsonInScanKeys = 16;

using JsonInMember = std::pair<std::string, Json>;

// Gives each repeated key's last value to its first place and drops the later places, as the
// library's own parser does. Sorting rather than hashing keeps the cost n log n whatever the
// keys are.
void jsonInMergeRepeatedKeys(std::vector<JsonInMember> &members)
{
    const std::size_t count = members.size();
    std::vector<bool> dropped;
    const auto merge = [&](std::size_t first, std::size_t later) {
        if (dropped.empty())
            dropped.assign(count, false);
        members[first].second = std::move(members[later].second);
        dropped[later] = true;
    };
    if (count <= kJsonInScanKeys) {
        for (std::size_t later = 1; later < count; ++later) {
            for (std::size_t first = 0; first < later; ++first) {
                if (members[first].first == members[later].first) {
                    merge(first, later);
                    break;
                }
            }
        }
    } else {
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::sort(order.begin(), order.end(), [&members](std::size_t a, std::size_t b) {
            const int byKey = members[a].first.compare(members[b].first);
            return byKey != 0 ? byKey < 0 : a < b;
        });
        std::size_t first = order[0];
        for (std::size_t i = 1; i < count; ++i) {
            if (members[order[i]].first == members[first].first)
                merge(first, order[i]);
            else
                first = order[i];
        }
    }
    if (dropped.empty())
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (dropped[i])
            continue;
        if (kept != i)
            members[kept] = std::move(members[i]);
        ++kept;
    }
    members.erase(members.begin() + std::ptrdiff_t(kept), members.end());
}

// Builds the value from nlohmann's event stream without recursion. An object's members are
// gathered in a plain vector and moved into the ordered_map once it closes: the map's own
// insert looks every key up linearly, and its pairs (with a const key) are copied, values
// and all, whenever its vector grows.
class JsonInBuilder
{
public:
    bool null() { return put(Json()); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t &) { return put(Json(value)); }
    bool string(Json::string_t &value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t &) { return false; } // never part of JSON text
    bool start_object(std::size_t) { return open(true); }
    bool key(Json::string_t &name);
    bool end_object();
    bool start_array(std::size_t) { return open(false); }
    bool end_array()
    {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const Json::exception &failure)
    {
        problem_ = QString::fromUtf8(failure.what());
        return false;
    }

    Json take() { return std::move(root_); }
    const QString &problem() const { return problem_; }

private:
    struct Open
    {
        Json *value = nullptr;
        bool object = false;
        std::vector<JsonInMember> members; // an open object's members, in order, repeats too
    };

    Json &place(Json &&value);
    bool put(Json &&value)
    {
        place(std::move(value));
        return true;
    }
    bool open(bool object);

    Json root_;
    // Every pointer in here stays valid: only the innermost open container grows.
    std::vector<Open> open_;
    QString problem_;
};

Json &JsonInBuilder::place(Json &&value)
{
    if (open_.empty()) {
        root_ = std::move(value);
        return root_;
    }
    Open &top = open_.back();
    if (top.object) {
        Json &slot = top.members.back().second;
        slot = std::move(value);
        return slot;
    }
    auto &items = top.value->get_ref<Json::array_t &>();
    items.push_back(std::move(value));
    return items.back();
}

bool JsonInBuilder::open(bool object)
{
    // Refused before anything deeper is built, so nothing downstream ever recurses further.
    if (open_.size() >= std::size_t(kJsonInMaxDepth)) {
        problem_ = QStringLiteral("JSON nested deeper than %1 levels").arg(kJsonInMaxDepth);
        return false;
    }
    Json &value = place(object ? Json::object() : Json::array());
    Open frame;
    frame.value = &value;
    frame.object = object;
    open_.push_back(std::move(frame));
    return true;
}

bool JsonInBuilder::key(Json::string_t &name)
{
    open_.back().members.emplace_back(std::move(name), Json());
    return true;
}

bool JsonInBuilder::end_object()
{
    Open &top = open_.back();
    jsonInMergeRepeatedKeys(top.members);
    auto &list = static_cast<Json::object_t::Container &>(top.value->get_ref<Json::object_t &>());
    list.reserve(top.members.size());
    for (JsonInMember &member : top.members)
        list.emplace_back(std::move(member.first), std::move(member.second));
    open_.pop_back();
    return true;
}

std::optional<Json> jsonInParse(std::string_view text, QString *problem)
{
    JsonInBuilder builder;
    if (Json::sax_parse(text.data(), text.data() + text.size(), &builder))
        return builder.take();
    if (problem)
        *problem = builder.problem();
    return std::nullopt;
}

} // namespace

std::optional<Json> parseJsonIn(std::string_view text) { return jsonInParse(text, nullptr); }

std::optional<Json> parseJsonIn(const QByteArray &text)
{
    return jsonInParse(std::string_view(text.constData(), std::size_t(text.size())), nullptr);
}

std::optional<Json> parseJsonIn(const QString &text) { return parseJsonIn(text.toUtf8()); }

Json parseJsonInOrThrow(std::string_view text)
{
    QString problem;
    if (auto value = jsonInParse(text, &problem))
        return std::move(*value);
    throw FormatException(problem);
}

Json parseJsonInOrThrow(const QByteArray &text)
{
    return parseJsonInOrThrow(std::string_view(text.constData(), std::size_t(text.size())));
}

} // namespace orvane
