/*
 * Shows a person's contact tags as one line of text and opens the pages that manage them. Editing
 * reads the current tags from the server, pushes the choice page and waits for it; the page's save
 * callback and the waiting coroutine share one string through which the new names come back.
 */
#include "desktop/live/dsk_live_tags.h"

#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "desktop/shell/dsk_framed_page.h"
#include "friends/contact_tag_assign_page.h"
#include "friends/contact_tags_page.h"

namespace orvane {
namespace {

const QString kDskTagsNoAccount = QStringLiteral("没有这位朋友的账号");

// The save of the tag choice: replaces the friend's tags and keeps the names of the visible
// ones for the card.
QCoro::Task<void> dskSaveFriendTags(std::shared_ptr<CoreClient> core, QString token, QString accid,
                                    QList<qint64> tagIds, std::shared_ptr<QString> names)
{
    // The names come from the tags the server returns, not from the ids sent. If the call throws,
    // the shared string keeps its earlier text.
    const QList<ContactTag> stored = co_await core->friendReplaceContactTags(accid, token, tagIds);
    *names = dskContactTagNames(visibleContactTags(stored));
}

} // namespace

// Blank names are skipped so no stray separator appears: " A ", "  " and "B" give "A、B".
QString dskContactTagNames(const QList<ContactTag> &tags)
{
    QStringList names;
    for (const ContactTag &tag : tags) {
        const QString name = tag.name.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QStringLiteral("、"));
}

void dskOpenContactTags(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session,
                        std::function<void(const FriendOpening &opening)> openPerson)
{
    if (!from || !core)
        return;
    FriendScreens screens = dskFriendScreens(std::move(core), std::move(session));
    screens.openPerson = std::move(openPerson);
    dskPushFramedPage(from, new ContactTagsPage(std::move(screens)), QStringLiteral("contactTags"));
}

QCoro::Task<QString> dskEditPersonTags(QPointer<QWidget> from, std::shared_ptr<CoreClient> core, SessionInfo session,
                                       DskPerson person)
{
    const QString accid = person.accid.trimmed();
    if (accid.isEmpty() || !core)
        throw StateError(kDskTagsNoAccount);
    const QList<ContactTag> current = visibleContactTags(co_await core->friendContactTags(accid, session.token));
    auto names = std::make_shared<QString>(dskContactTagNames(current));
    // The window may have closed during the read. The names just read are still a valid answer, so
    // they are returned without opening a page.
    if (!from)
        co_return *names;
    QList<qint64> ids;
    for (const ContactTag &tag : current)
        ids.append(tag.id);
    // The closure holds copies because the page calls it after this point; sharing the string lets
    // a save change the result below.
    ContactTagAssignSave save = [core, token = session.token, accid, names](QList<qint64> tagIds) {
        return dskSaveFriendTags(core, token, accid, std::move(tagIds), names);
    };
    auto *page = new ContactTagAssignPage(dskFriendScreens(core, session), ids, std::move(save));
    co_await dskPushFramedPage(from, page, QStringLiteral("friendTags"));
    // Holds the names from the last successful save, or those read at the start when nothing was
    // saved.
    co_return *names;
}

} // namespace orvane
