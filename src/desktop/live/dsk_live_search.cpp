/*
 * Connects the shell's search text to a MessageSearchBox and opens the conversation that a key
 * names. edit() makes the box when it is first needed and hands it the session and the text;
 * answers come back through take(), which stores the answer before it signals, so a listener reads
 * the new one. dskOpenConversationKey() stands apart from the object and works on the home's rows.
 */
#include "desktop/live/dsk_live_search.h"

#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_people.h"
#include "desktop/live/dsk_peer_key.h"
#include "im/hidden/hidden_keys.h"

namespace orvane {

DskLiveSearch::DskLiveSearch(DskLiveHome &home, const Clock *clock, TimerSource *timers, QObject *parent)
    : QObject(parent), home_(&home), clock_(clock), timers_(timers)
{
}

DskLiveSearch::~DskLiveSearch() = default;

void DskLiveSearch::edit(const QString &text)
{
    if (!home_)
        return;
    const LiveHomeArgs &args = home_->args();
    const std::shared_ptr<NimReadPort> port = home_->readPort();
    if (!args.core || !port) {
        box_.reset();
        return;
    }
    // A new client or port (the session was renewed, the IM side came up) gets a new box; the
    // old one's search stops at its next page.
    if (!box_ || boxClient_ != args.core || boxPort_ != port) {
        boxClient_ = args.core;
        boxPort_ = port;
        box_ = std::make_unique<MessageSearchBox>(MessageSearchBox::Deps{args.core, port, clock_, timers_},
                                                  [this](const MessageSearchAnswer &answer) { take(answer); });
    }
    // Given on every edit, since the token can change while the client, and with it the box, stays
    // the same.
    box_->setSession(args.session.token, args.session.accid);
    box_->edit(text);
}

void DskLiveSearch::take(const MessageSearchAnswer &answer)
{
    answer_ = answer;
    Q_EMIT changed();
}

QCoro::Task<void> dskOpenConversationKey(QPointer<DskLiveHome> home, QPointer<DskLivePeople> people,
                                         QString conversationKey, QString title)
{
    if (!home || !home->mounted() || !isHiddenConversationKey(conversationKey))
        co_return;
    std::optional<QString> listed;
    for (const DskRow &row : home->rows()) {
        if (hiddenConversationKeyOf(*row) == conversationKey) {
            // The key is copied out and the loop left before the wait below, as the rows may
            // change while it lasts.
            listed = winPeerKey(*row);
            break;
        }
    }
    if (listed) {
        co_await home->open(*listed);
        co_return;
    }
    const bool team = conversationKey.startsWith(QLatin1String("team:"));
    // Cuts the prefix, five characters for "team:" and four for "p2p:", so "team:42" gives "42".
    const QString id = conversationKey.mid(team ? 5 : 4);
    if (!team) {
        if (!people)
            co_return;
        DskPerson person;
        person.accid = id;
        person.name = title;
        const std::optional<QString> key = co_await people->messagePerson(std::move(person));
        // messagePerson() may have waited on the server, so the home is tested again.
        if (key && home && home->mounted())
            co_await home->open(*key);
        co_return;
    }
    // No server request is made for a team here; the row is built from the id in the key and the
    // title.
    ConversationSummary row;
    row.peer.convType = QStringLiteral("team");
    row.peer.teamId = id;
    if (!title.trimmed().isEmpty())
        row.peer.name = title.trimmed();
    home->placeOpenedRow(row);
    co_await home->open(winPeerKey(row));
}

} // namespace orvane

#include "moc_dsk_live_search.cpp"
