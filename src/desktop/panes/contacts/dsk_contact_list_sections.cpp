#include "desktop/panes/contacts/dsk_contact_list_sections.h"

#include "core/base/brand.h"

#include <QMap>
#include <algorithm>

namespace orvane {
namespace {

// Common surnames filed under the Latin initial of their reading; a capital starts each group.
const QString kDskSurnameTable = QStringLiteral(
    "A安敖艾B白百柏班包宝保鲍贝毕边卞伯卜C蔡曹岑柴昌常车陈成程池褚储楚崔丛D戴邓狄刁丁董窦杜段E鄂"
    "F范方房费冯凤符傅富G甘高葛耿龚宫巩古顾关管郭国H韩杭郝何贺洪侯胡华黄霍J姬吉纪季贾江姜蒋焦金靳荆井景"
    "K康柯孔寇L赖蓝郎劳乐雷冷黎李厉连廉梁廖林凌刘柳龙卢鲁陆路吕罗骆M马麦毛茅梅孟米苗闵明莫穆N倪聂宁牛"
    "O欧P潘庞裴彭皮平蒲Q戚齐祁钱强乔秦丘邱裘屈曲全R冉饶任荣容阮S桑邵申沈盛施石史舒帅双水司宋苏孙"
    "T谈谭汤唐陶田童涂屠W万汪王危韦卫魏温文翁邬吴武伍X奚习夏向项萧肖谢辛邢熊徐许薛荀"
    "Y严颜阎燕杨阳姚叶伊易殷尹应雍尤于余俞虞元袁岳云Z臧曾翟詹张章赵甄郑钟周朱诸祝庄卓邹祖左");

bool dskIsLatinCapital(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// The first code unit upper-cased, when that begins with a Latin capital.
std::optional<QString> dskLatinInitial(const QString &text)
{
    const QString upper = QString(text.at(0)).toUpper();
    if (!upper.isEmpty() && dskIsLatinCapital(upper.at(0)))
        return QString(upper.at(0));
    return std::nullopt;
}

bool dskContactBefore(const DskPerson &a, const DskPerson &b)
{
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return a.name < b.name;
}

} // namespace

QString dskContactIndexLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("#");
    if (const std::optional<QString> latin = dskLatinInitial(trimmed))
        return *latin;
    const QChar first = trimmed.at(0);
    if (first >= QLatin1Char('0') && first <= QLatin1Char('9'))
        return QStringLiteral("#");
    QChar letter;
    for (const QChar c : kDskSurnameTable) {
        if (dskIsLatinCapital(c))
            letter = c;
        else if (c == first)
            return QString(letter);
    }
    return QStringLiteral("#");
}

QString dskNormalizeSortLetter(const std::optional<QString> &sortLetter, const QString &name)
{
    const QString trimmed = sortLetter.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return dskContactIndexLetter(name);
    if (trimmed == QStringLiteral("#"))
        return trimmed;
    // A sort letter that is given but not Latin is "#": it never falls back to the name.
    return dskLatinInitial(trimmed).value_or(QStringLiteral("#"));
}

QString dskContactStarHeading()
{
    return Brand::current().displayName + QStringLiteral("朋友");
}

QList<DskContactSection> dskContactSections(const QList<DskPerson> &people)
{
    QList<DskPerson> starred;
    QMap<QString, QList<DskPerson>> byLetter;
    for (const DskPerson &person : people) {
        if (person.starred)
            starred.append(person);
        else
            byLetter[dskNormalizeSortLetter(person.sectionLetter, person.name)].append(person);
    }
    QList<DskContactSection> sections;
    if (!starred.isEmpty()) {
        std::stable_sort(starred.begin(), starred.end(), dskContactBefore);
        sections.append({kDskStarLetter, starred, dskContactStarHeading()});
    }
    // The map keeps "A" to "Z" in order; "#" sorts before them and goes last instead.
    for (auto it = byLetter.begin(); it != byLetter.end(); ++it) {
        if (it.key() == QStringLiteral("#"))
            continue;
        std::stable_sort(it->begin(), it->end(), dskContactBefore);
        sections.append({it.key(), *it, QString()});
    }
    if (auto hash = byLetter.find(QStringLiteral("#")); hash != byLetter.end()) {
        std::stable_sort(hash->begin(), hash->end(), dskContactBefore);
        sections.append({hash.key(), *hash, QString()});
    }
    return sections;
}

int dskContactOffset(const QString &letter, const QList<DskContactSection> &sections)
{
    int offset = 0;
    for (const DskContactSection &section : sections) {
        if (section.letter == letter)
            return offset;
        offset += kDskContactHeaderHeight + kDskContactRowHeight * int(section.people.size());
    }
    return 0;
}

} // namespace orvane
