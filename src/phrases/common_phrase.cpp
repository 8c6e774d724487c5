/*
 * Converts phrases between memory and the JSON index text, and holds the rules for the file names,
 * texts and sequence numbers that go with them. Reading parses the index, passes each item through
 * fromJson and sorts what is left; writing uses toJson and keeps the order given. Apart from the
 * sequence counter, nothing here keeps changing state between calls.
 */
#include "phrases/common_phrase.h"

#include "core/base/json_in.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>

namespace orvane {

QString commonPhraseKindName(CommonPhraseKind kind)
{
    return kind == CommonPhraseKind::image ? QStringLiteral("image") : QStringLiteral("text");
}

std::optional<CommonPhraseKind> commonPhraseKindFromName(const QString &name)
{
    if (name == QLatin1String("text"))
        return CommonPhraseKind::text;
    if (name == QLatin1String("image"))
        return CommonPhraseKind::image;
    return std::nullopt;
}

// An absent argument means "keep the present value", so a copy can replace the text or picture
// name but cannot clear it. The id, kind and creation time carry over.
CommonPhrase CommonPhrase::copyWith(std::optional<QString> newText, std::optional<QString> newImagePath) const
{
    CommonPhrase copy = *this;
    if (newText)
        copy.text = std::move(newText);
    if (newImagePath)
        copy.imagePath = std::move(newImagePath);
    return copy;
}

std::optional<CommonPhrase> CommonPhrase::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = value.find("id");
    const auto at = value.find("at");
    const auto kind = value.find("kind");
    // The type test has to come before get_ref, which throws when the value is not a string.
    if (id == value.end() || !id->is_string() || id->get_ref<const std::string &>().empty())
        return std::nullopt;
    if (at == value.end() || !at->is_number_integer())
        return std::nullopt;
    if (kind == value.end() || !kind->is_string())
        return std::nullopt;
    const std::optional<CommonPhraseKind> parsedKind = commonPhraseKindFromName(jsonText(*kind));
    if (!parsedKind)
        return std::nullopt;
    CommonPhrase phrase;
    phrase.id = jsonText(*id);
    phrase.kind = *parsedKind;
    // A non-negative number can be parsed as unsigned and exceed qint64. It is capped:
    // 18446744073709551615 becomes 9223372036854775807 and sorts last, where a plain conversion
    // would give -1 and sort it first.
    phrase.created = at->is_number_unsigned() ? qint64(std::min<std::uint64_t>(at->get<std::uint64_t>(), INT64_MAX))
                                              : at->get<std::int64_t>();
    if (phrase.kind == CommonPhraseKind::text) {
        const auto text = value.find("text");
        if (text == value.end() || !text->is_string())
            return std::nullopt;
        const QString stored = jsonText(*text);
        if (stored.trimmed().isEmpty())
            return std::nullopt;
        phrase.text = stored; // kept as stored
    } else {
        const auto image = value.find("image");
        if (image == value.end() || !image->is_string())
            return std::nullopt;
        const QString name = jsonText(*image);
        if (!isCommonPhraseFileName(name))
            return std::nullopt;
        phrase.imagePath = name;
    }
    return phrase;
}

Json CommonPhrase::toJson() const
{
    Json out = Json::object();
    out["id"] = utf8(id);
    out["kind"] = utf8(commonPhraseKindName(kind));
    // An unset field is left out of the object and not written as null.
    if (text)
        out["text"] = utf8(*text);
    if (imagePath)
        out["image"] = utf8(*imagePath);
    out["at"] = created;
    return out;
}

void sortCommonPhrases(QList<CommonPhrase> &phrases)
{
    std::stable_sort(phrases.begin(), phrases.end(), [](const CommonPhrase &a, const CommonPhrase &b) {
        // Times are in milliseconds, so two phrases made in quick succession can tie and the id
        // decides. Ids compare as text, not by number: "p5_10" comes before "p5_9". Entries equal
        // in both keep their stored order.
        if (a.created != b.created)
            return a.created < b.created;
        // Plain code-unit order, not the locale's.
        return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
    });
}

QList<CommonPhrase> decodeCommonPhrases(const std::optional<QString> &text)
{
    QList<CommonPhrase> phrases;
    if (!text || text->trimmed().isEmpty())
        return phrases;
    const std::optional<Json> parsed = parseJsonIn(*text);
    if (!parsed || !parsed->is_object())
        return phrases;
    const auto items = parsed->find("items");
    if (items == parsed->end() || !items->is_array())
        return phrases;
    for (const Json &item : *items) {
        // An unsound entry is skipped and the others still load. A caller that writes the decoded
        // list back therefore writes an index without the skipped entry.
        if (std::optional<CommonPhrase> phrase = CommonPhrase::fromJson(item))
            phrases.append(std::move(*phrase));
    }
    sortCommonPhrases(phrases);
    return phrases;
}

QString encodeCommonPhrases(const QList<CommonPhrase> &phrases)
{
    Json items = Json::array();
    for (const CommonPhrase &phrase : phrases)
        items.push_back(phrase.toJson());
    Json index = Json::object();
    index["v"] = 1;
    index["items"] = std::move(items);
    return qs(index.dump());
}

QString commonPhraseAccountSegment(const QString &accountId)
{
    QString segment = accountId.trimmed();
    // Replacement is one for one, after trimming: " a.b@c " becomes "a_b@c". A character stored as
    // a surrogate pair turns into two underscores.
    for (QChar &c : segment) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
                          || u == '@' || u == '-';
        if (!kept)
            c = QLatin1Char('_');
    }
    return segment.isEmpty() ? QStringLiteral("guest") : segment;
}

bool isCommonPhraseFileName(const QString &name)
{
    // The part before the dot admits neither dots nor slashes, so "../a.jpg" and "a.b.jpg" fail
    // while "p17_3_4.jpg" matches.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,96}\\.[a-z0-9]{1,8}$"));
    return pattern.match(name).hasMatch();
}

QString commonPhraseImageExt(const std::optional<QString> &pickedName)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,8}$"));
    const QString name = pickedName.value_or(QString()).trimmed().toLower();
    // Only what follows the last dot counts: "photo.tar.GZ" gives "gz". "photo." has an empty
    // extension, which the pattern refuses, so it falls back to "jpg" just like a name with no
    // dot.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("jpg");
    const QString ext = name.mid(dot + 1);
    return pattern.match(ext).hasMatch() ? ext : QStringLiteral("jpg");
}

QString cleanCommonPhraseText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw CommonPhraseException(kCommonPhraseEmptyInput);
    // Measured after trimming, so 5000 units with spaces around them pass and 5001 do not.
    if (trimmed.size() > kCommonPhraseMaxLength)
        throw CommonPhraseException(kCommonPhraseTooLong);
    return trimmed;
}

int nextCommonPhraseSequence()
{
    static std::atomic<int> counter{0};
    int current = counter.load();
    int next = 0;
    // When another thread moves the counter first, the failed exchange loads its value into
    // current and the next number is worked out again, so two threads do not take the same step.
    // The first call returns 1, and 999999 is followed by 0.
    do {
        next = (current + 1) % 1000000;
    } while (!counter.compare_exchange_weak(current, next));
    return next;
}

} // namespace orvane
