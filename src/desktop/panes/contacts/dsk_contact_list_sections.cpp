/*
 * Groups people into letter sections and works out where a section begins, without asking the
 * view.
 */
#include "desktop/panes/contacts/dsk_contact_list_sections.h"

namespace orvane {

QList<DskContactSection> dskContactSections(const QList<DskPerson> &people)
{
    return groupContacts(
        people, [](const DskPerson &person) { return person.starred; },
        [](const DskPerson &person) { return person.sectionLetter; },
        [](const DskPerson &person) { return person.sortKey; }, [](const DskPerson &person) { return person.name; });
}

// Adds up the sections before it with the heights sizeHint uses: after a section of 2 people the
// next starts at 28 + 2 * 58 = 144.
int dskContactOffset(const QString &letter, const QList<DskContactSection> &sections)
{
    int offset = 0;
    for (const DskContactSection &section : sections) {
        if (section.letter == letter)
            return offset;
        offset += kDskContactHeaderHeight + kDskContactRowHeight * int(section.items.size());
    }
    return 0;
}

} // namespace orvane
