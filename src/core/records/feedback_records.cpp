/*
 * Reads the user's feedback history from a server reply, one page at a time. pageFrom turns the
 * reply's items into records through FeedbackMineItem::fromJson, which gathers the pictures of
 * each. A picture without a usable url is left out while its item stays.
 */
#include "core/records/feedback_records.h"

#include "core/base/json_read.h"
#include "core/records/friend_records.h"

namespace orvane {

std::optional<FeedbackImageRef> FeedbackImageRef::fromJson(const Json &map)
{
    // "name" and "size" come along too; the history screen shows only the picture.
    const Json *url = jsonMember(map, "url");
    if (!url || !url->is_string() || jsonText(*url).isEmpty())
        return std::nullopt;
    return FeedbackImageRef{jsonText(*url)};
}

FeedbackMineItem FeedbackMineItem::fromJson(const Json &map)
{
    FeedbackMineItem item;
    item.id = readNumber(map, "id").value_or(0);
    item.content = readText(map, "content").value_or(QString());
    // Assigned just when present, so a missing status keeps the member's default, "pending".
    if (auto status = readText(map, "status"))
        item.status = *status;
    item.note = readTrimmedText(map, "note");
    // No clock fills in here: an item without a time stays undated.
    item.createdAt = readTime(map, "created_at");
    // A missing or wrongly typed "images" leaves the list empty and does not fail the item.
    if (const Json *images = jsonMember(map, "images"); images && images->is_array()) {
        for (const Json &image : *images) {
            if (!image.is_object())
                continue;
            if (auto ref = FeedbackImageRef::fromJson(image))
                item.images.append(*ref);
        }
    }
    return item;
}

FeedbackMinePage FeedbackMineItem::pageFrom(const Json &map)
{
    FeedbackMinePage page;
    page.items = parseItems(map, [](const Json &item) { return FeedbackMineItem::fromJson(item); });
    // Any number continues the list here, 0 and negatives included.
    if (const Json *cursor = jsonMember(map, "next_cursor"); cursor && cursor->is_number())
        page.nextCursor = jsonInteger(*cursor);
    return page;
}

} // namespace orvane
