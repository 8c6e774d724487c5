#pragma once

#include "desktop/shell/dsk_boards_people.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One letter section of the contact list: "★" for the starred people, "A" to "Z" or "#".
struct DskContactSection
{
    QString letter;
    QList<DskPerson> people;
    QString heading; // only the starred section has one

    // What the section's header shows.
    QString title() const { return heading.isEmpty() ? letter : heading; }
    bool operator==(const DskContactSection &) const = default;
};

inline constexpr int kDskContactHeaderHeight = 28;
inline constexpr int kDskContactRowHeight = 58;
inline const QString kDskStarLetter = QStringLiteral("★");

// The letter of a name alone: its Latin initial, else the reading of a common surname, else "#".
QString dskContactIndexLetter(const QString &name);
// The section letter from the server's sort letter, falling back to the name only when the
// sort letter is blank.
QString dskNormalizeSortLetter(const std::optional<QString> &sortLetter, const QString &name);
// The heading of the starred section: the brand's name and "朋友".
QString dskContactStarHeading();

// The starred people first, then "A" to "Z", then "#"; a starred person only among the starred;
// within a section by sort key, then by name (code units).
QList<DskContactSection> dskContactSections(const QList<DskPerson> &people);

// Where the header of the first section with this letter starts in the list; 0 when none has it.
int dskContactOffset(const QString &letter, const QList<DskContactSection> &sections);

} // namespace orvane
