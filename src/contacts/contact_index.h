#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvane {

inline const QString kContactStarLetter = QStringLiteral("★");

// One section of a contacts directory: "★" for the starred people, else "A" to "Z" or "#".
template<typename Item>
struct ContactSection
{
    QString letter;
    QList<Item> items;
    std::optional<QString> heading; // only the starred section has one

    // What the section's header shows: the heading when there is one, else the letter.
    QString title() const { return heading && !heading->isEmpty() ? *heading : letter; }
    bool operator==(const ContactSection &) const = default;
};

// The section letter derived from a display name alone: its Latin initial, the initial of a
// common surname's reading, else "#".
QString contactIndexLetter(const QString &name);
// The section letter from the server's sort letter, falling back to the name only when the
// sort letter is blank; a sort letter that is not Latin gives "#".
QString normalizeSortLetter(const std::optional<QString> &sortLetter, const QString &name);
// "A" to "Z" and "#", with "★" in front when there are starred people.
QStringList contactIndexBarLetters(bool hasStarred);
// The brand's name followed by "朋友".
QString contactStarHeading();

// What grouping reads of one person.
struct ContactSortFacts
{
    bool starred = false;
    std::optional<QString> sortLetter;
    QString sortKey;
    QString name;
};

// The sections as positions into the facts: the starred first, then the letters with "#"
// last; within a section by sort key, then by name (code units).
struct ContactSectionPlan
{
    QString letter;
    QList<qsizetype> positions;
    std::optional<QString> heading;
};
QList<ContactSectionPlan> planContactSections(const QList<ContactSortFacts> &facts);

// The letter sections of any people: the accessors say whether a person is starred and give
// the server's sort letter (optional text), sort key and display name. A starred person is
// listed only among the starred. No people give no sections.
template<typename Items, typename Starred, typename SortLetter, typename SortKey, typename Name>
auto groupContacts(const Items &items, Starred starred, SortLetter sortLetter, SortKey sortKey, Name name)
{
    using Item = std::decay_t<decltype(*std::begin(items))>;
    std::vector<const Item *> held;
    QList<ContactSortFacts> facts;
    for (const Item &item : items) {
        held.push_back(&item);
        facts.append(ContactSortFacts{bool(starred(item)), std::optional<QString>(sortLetter(item)),
                                      QString(sortKey(item)), QString(name(item))});
    }
    QList<ContactSection<Item>> sections;
    for (const ContactSectionPlan &plan : planContactSections(facts)) {
        ContactSection<Item> section{plan.letter, {}, plan.heading};
        section.items.reserve(plan.positions.size());
        for (const qsizetype position : plan.positions)
            section.items.append(*held[std::size_t(position)]);
        sections.append(std::move(section));
    }
    return sections;
}

} // namespace orvane
