/*
 * Keeps the search box's text and turns it into hits and actions. The box reports focus and edits;
 * each edit stores the text, hands a changed committed query to the message search, and signals
 * the view, which can then read hits(). That list is built anew on each call, and the cursor is
 * just an index into it. Activating a hit leads to the list for conversations and to the cards for
 * contacts.
 */
#include "desktop/shell/dsk_shell_search.h"

#include "desktop/shell/dsk_preview_catalog.h"
#include "desktop/shell/dsk_shell_cards.h"
#include "desktop/shell/dsk_shell_list.h"

#include <algorithm>

namespace orvane {

DskShellSearch::DskShellSearch(DskShellContext &context, DskShellList &list, DskShellCards &cards)
    : context_(context), list_(list), cards_(cards)
{
}

QString DskShellSearch::query() const
{
    return dskCommittedQuery(text_, composingStart_, composingEnd_).trimmed();
}

// Returns null while the answer belongs to another query: with "abc" in the box, a late answer for
// "ab" is ignored. The pointer leads into the current inputs, so it must not be kept across a
// change of inputs.
const MessageSearchAnswer *DskShellSearch::currentAnswer() const
{
    const std::optional<DskMessageSearchBoard> &board = inputs().messageSearch;
    if (!board || board->answer.query.isEmpty() || board->answer.query != query())
        return nullptr;
    return &board->answer;
}

QList<DskSearchHit> DskShellSearch::hits() const
{
    const QList<DskPerson> people = inputs().contacts ? inputs().contacts->people : QList<DskPerson>();
    QList<DskListEntry> rows = inputs().threads ? inputs().threads->rows : dskEntriesFor(DskPane::messages);
    if (inputs().threads)
        rows.append(inputs().threads->hiddenRows);
    const QString q = query();
    // Message hits come after the global ones, so their arrival leaves the indexes of the earlier
    // hits, and thus the cursor, in place.
    QList<DskSearchHit> found = dskGlobalSearch(people, q, rows);
    if (const MessageSearchAnswer *answer = currentAnswer())
        found.append(dskMessageHits(answer->messages, q));
    return found;
}

bool DskShellSearch::cloudLine() const
{
    const MessageSearchAnswer *answer = currentAnswer();
    return answer && answer->showsCloudLine();
}

void DskShellSearch::sendQuery()
{
    const QString q = query();
    if (q == sentQuery_)
        return;
    // Stored before the call, so a nested call with the same query returns at once. Edits that
    // leave the committed query as it was are not sent again.
    sentQuery_ = q;
    if (inputs().messageSearch && inputs().messageSearch->edit)
        inputs().messageSearch->edit(q);
}

// Losing the focus does not end the search; clear(), reset() or leaveKeepQuery() does.
void DskShellSearch::onFocus(bool focused)
{
    focused_ = focused;
    if (!focused)
        return;
    parked_ = false;
    if (!searching_) {
        searching_ = true;
        Q_EMIT changed();
    }
}

void DskShellSearch::onEdited(const QString &text, int composingStart, int composingEnd)
{
    // The composing range counts as a change even when the text is equal, because the committed
    // query depends on both.
    if (text == text_ && composingStart == composingStart_ && composingEnd == composingEnd_)
        return;
    text_ = text;
    composingStart_ = composingStart;
    composingEnd_ = composingEnd;
    cursor_ = 0;
    // A parked query stays in the box without bringing the search back; focusing the box does.
    if (!parked_ && !text.isEmpty())
        searching_ = true;
    sendQuery();
    Q_EMIT changed();
}

bool DskShellSearch::onKey(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    // One press undoes one thing: a card on the stage goes first and the query stays until the
    // next Esc. The key is consumed either way.
    if (cards_.stageCardShown())
        cards_.clearStageCard();
    else
        clear();
    return true;
}

void DskShellSearch::reset()
{
    parked_ = false;
    cursor_ = 0;
    searching_ = false;
    text_.clear();
    composingStart_ = -1;
    composingEnd_ = -1;
    focused_ = false;
    // Must follow the clearing of the text and range, since sendQuery() reads the query from them.
    sendQuery();
}

void DskShellSearch::clear()
{
    reset();
    Q_EMIT changed();
}

// Nothing is sent here because the text, and so the query, is unchanged.
void DskShellSearch::leaveKeepQuery()
{
    parked_ = true;
    cursor_ = 0;
    searching_ = false;
    focused_ = false;
}

void DskShellSearch::activate()
{
    const QList<DskSearchHit> found = hits();
    if (found.isEmpty())
        return;
    // The hits may have shrunk since the cursor was set: cursor 5 with 3 hits activates index 2.
    activateHit(found.at(std::clamp(cursor_, 0, int(found.size()) - 1)));
}

void DskShellSearch::activateHit(const DskSearchHit &hit)
{
    if (hit.bucket == DskSearchBucket::contact) {
        if (hit.person)
            cards_.presentStagePerson(*hit.person);
        return;
    }
    if (hit.bucket == DskSearchBucket::message) {
        list_.openConversation(hit.id, hit.title);
        return;
    }
    list_.openThread(hit.id);
}

void DskShellSearch::step(int delta, bool wrap)
{
    const int count = int(hits().size());
    if (count == 0 || delta == 0)
        return;
    int next = cursor_ + delta;
    // The remainder keeps the sign in C++, hence the added count: with 5 hits, cursor 0 and delta
    // -1 give -1, then 4.
    if (wrap)
        next = ((next % count) + count) % count;
    else if (next < 0 || next >= count)
        return;
    cursor_ = next;
    Q_EMIT changed();
}

void DskShellSearch::setCursor(int index)
{
    if (index == cursor_)
        return;
    cursor_ = index;
    Q_EMIT changed();
}

void DskShellSearch::openHitAvatar(const DskSearchHit &hit)
{
    // A message hit is about its conversation, not about a card.
    if (hit.bucket == DskSearchBucket::message) {
        activateHit(hit);
        return;
    }
    // A hit keeps only its row's key, title and preview: a team card made from it has no team
    // id and keeps its stand-in snapshot.
    DskListEntry row;
    row.key = hit.id;
    row.title = hit.title;
    row.preview = hit.subtitle;
    if (hit.isTeam || hit.bucket == DskSearchBucket::team) {
        row.isTeam = true;
        cards_.presentStageTeam(row);
        return;
    }
    // A hit without a person gets one built from the row, so the card can still be shown.
    cards_.presentStagePerson(hit.person ? *hit.person : cards_.cardPerson(row));
}

} // namespace orvane

#include "moc_dsk_shell_search.cpp"
