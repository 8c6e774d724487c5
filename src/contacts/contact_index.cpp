/*
 * Sorts people into the lettered sections of a contacts directory. A person's letter comes from
 * the server's sort letter or, when that is blank, from the display name, by Latin initial or
 * surname table. planContactSections collects positions under these letters, sorts within each and
 * sets the order of the sections. It works on positions instead of people, so the groupContacts
 * template can serve any item type.
 */
#include "contacts/contact_index.h"

#include "core/base/brand.h"

#include <QMap>
#include <algorithm>

namespace orvane {
namespace {

const QString kContactHashLetter = QStringLiteral("#");

// Common surnames filed under the Latin initial of their reading; a capital starts each group.
const QString kContactSurnameTable = QStringLiteral(
    "A安敖艾B白百柏班包宝保鲍贝毕边卞伯卜C蔡曹岑柴昌常车陈成程池褚储楚崔丛D戴邓狄刁丁董窦杜段E鄂"
    "F范方房费冯凤符傅富G甘高葛耿龚宫巩古顾关管郭国H韩杭郝何贺洪侯胡华黄霍J姬吉纪季贾江姜蒋焦金靳荆井景"
    "K康柯孔寇L赖蓝郎劳乐雷冷黎李厉连廉梁廖林凌刘柳龙卢鲁陆路吕罗骆M马麦毛茅梅孟米苗闵明莫穆N倪聂宁牛"
    "O欧P潘庞裴彭皮平蒲Q戚齐祁钱强乔秦丘邱裘屈曲全R冉饶任荣容阮S桑邵申沈盛施石史舒帅双水司宋苏孙"
    "T谈谭汤唐陶田童涂屠W万汪王危韦卫魏温文翁邬吴武伍X奚习夏向项萧肖谢辛邢熊徐许薛荀"
    "Y严颜阎燕杨阳姚叶伊易殷尹应雍尤于余俞虞元袁岳云Z臧曾翟詹张章赵甄郑钟周朱诸祝庄卓邹祖左");

bool contactIsLatinCapital(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// The first code unit upper-cased, when that begins with a Latin capital.
std::optional<QString> contactLatinInitial(const QString &text)
{
    // The text must not be empty; both callers check that first. "é" becomes "É", which is outside
    // A to Z and gives none.
    const QString upper = QString(text.at(0)).toUpper();
    if (!upper.isEmpty() && contactIsLatinCapital(upper.at(0)))
        return QString(upper.at(0));
    return std::nullopt;
}

void sortContactPositions(QList<qsizetype> &positions, const QList<ContactSortFacts> &facts)
{
    // Positions arrive in ascending order and the sort is stable, so people with equal key and
    // name keep their input order. An empty sort key comes before any other.
    std::stable_sort(positions.begin(), positions.end(), [&facts](qsizetype a, qsizetype b) {
        const ContactSortFacts &x = facts.at(a);
        const ContactSortFacts &y = facts.at(b);
        if (x.sortKey != y.sortKey)
            return x.sortKey < y.sortKey;
        return x.name < y.name;
    });
}

} // namespace

QString contactIndexLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return kContactHashLetter;
    if (const std::optional<QString> latin = contactLatinInitial(trimmed))
        return *latin;
    const QChar first = trimmed.at(0);
    if (first >= QLatin1Char('0') && first <= QLatin1Char('9'))
        return kContactHashLetter;
    // Walks the table remembering the last capital passed, so the table has to begin with one. For
    // "曹操" the walk passes "C", then meets 曹 and returns "C". A character listed twice would take
    // its first group, and only one code unit is compared, so a surname stored as a surrogate pair
    // ends as "#".
    QChar letter;
    for (const QChar c : kContactSurnameTable) {
        if (contactIsLatinCapital(c))
            letter = c;
        else if (c == first)
            return QString(letter);
    }
    return kContactHashLetter;
}

QString normalizeSortLetter(const std::optional<QString> &sortLetter, const QString &name)
{
    // For example " b" gives "B", while a given "张" gives "#", although the name 张 alone would
    // give "Z".
    const QString trimmed = sortLetter.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return contactIndexLetter(name);
    if (trimmed == kContactHashLetter)
        return trimmed;
    // A sort letter that is given but not Latin is "#": it never falls back to the name.
    return contactLatinInitial(trimmed).value_or(kContactHashLetter);
}

QStringList contactIndexBarLetters(bool hasStarred)
{
    QStringList letters;
    if (hasStarred)
        letters.append(kContactStarLetter);
    for (const QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ#"))
        letters.append(QString(c));
    return letters;
}

QString contactStarHeading()
{
    return Brand::current().displayName + QStringLiteral("朋友");
}

QList<ContactSectionPlan> planContactSections(const QList<ContactSortFacts> &facts)
{
    QList<qsizetype> starred;
    QMap<QString, QList<qsizetype>> byLetter;
    for (qsizetype i = 0; i < facts.size(); ++i) {
        const ContactSortFacts &person = facts.at(i);
        if (person.starred)
            starred.append(i);
        else
            byLetter[normalizeSortLetter(person.sortLetter, person.name)].append(i);
    }
    QList<ContactSectionPlan> plans;
    if (!starred.isEmpty()) {
        sortContactPositions(starred, facts);
        plans.append({kContactStarLetter, starred, contactStarHeading()});
    }
    // The map keeps "A" to "Z" in order; "#" sorts before them and goes last instead.
    for (auto it = byLetter.begin(); it != byLetter.end(); ++it) {
        if (it.key() == kContactHashLetter)
            continue;
        sortContactPositions(*it, facts);
        plans.append({it.key(), *it, std::nullopt});
    }
    // A lookup with find adds nothing to the map, so no empty "#" section appears when nobody
    // belongs there.
    if (auto hash = byLetter.find(kContactHashLetter); hash != byLetter.end()) {
        sortContactPositions(*hash, facts);
        plans.append({hash.key(), *hash, std::nullopt});
    }
    return plans;
}

} // namespace orvane
