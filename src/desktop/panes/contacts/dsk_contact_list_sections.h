#pragma once

#include "contacts/contact_index.h"
#include "desktop/shell/dsk_boards_people.h"

#include <QList>
#include <QString>

namespace orvane {

// One letter section of the contact list: "★" for the starred people, "A" to "Z" or "#".
using DskContactSection = ContactSection<DskPerson>;

inline constexpr int kDskContactHeaderHeight = 28;
inline constexpr int kDskContactRowHeight = 58;

// The directory's sections of the desktop people, by their list letter, sort key and name.
QList<DskContactSection> dskContactSections(const QList<DskPerson> &people);

// Where the header of the first section with this letter starts in the list; 0 when none has it.
int dskContactOffset(const QString &letter, const QList<DskContactSection> &sections);

} // namespace orvane
