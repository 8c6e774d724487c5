#pragma once

#include "core/records/auth_records.h"
#include "core/records/contact_tag.h"
#include "core/records/friend_records.h"
#include "desktop/shell/dsk_boards_people.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;

// The names of the tags a person card shows: trimmed, joined by "、"; empty for none.
QString dskContactTagNames(const QList<ContactTag> &tags);

// Pushes the contact tags page over the window of `from` for the session; a member's row
// opens the person through openPerson.
void dskOpenContactTags(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session,
                        std::function<void(const FriendOpening &opening)> openPerson);

// Reads the person's tags, opens the tag choice over the window of `from` with the ids of the
// visible ones, saves the choice with the friend's tags call and gives the names of the
// visible tags afterwards. Fails when the person has no account or the read fails.
QCoro::Task<QString> dskEditPersonTags(QPointer<QWidget> from, std::shared_ptr<CoreClient> core, SessionInfo session,
                                       DskPerson person);

} // namespace orvane
