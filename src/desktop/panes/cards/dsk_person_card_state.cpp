/*
 * Keeps the data behind a person card and runs its asynchronous actions. Each new person raises a
 * generation number; a coroutine remembers the number it started with and drops its answer if the
 * number has moved on or the object is gone. Answers that still count are written into the shown
 * person and announced through changed(), while failed edits go out through failed(). Tags read or
 * chosen are also kept apart, so that a person resolved later does not wipe them.
 */
#include "desktop/panes/cards/dsk_person_card_state.h"

#include "core/transport/core_failures.h"

#include <QPointer>

namespace orvane {

DskPersonCardState::DskPersonCardState(QObject *parent) : QObject(parent)
{
    connect(&chat_, &DskCardChatState::changed, this, &DskPersonCardState::changed);
    connect(&chat_, &DskCardChatState::toast, this, &DskPersonCardState::failed);
}

bool DskPersonCardState::present(const DskPerson &person, DskPersonCardActions actions)
{
    // Replaced even for the same person, so that later calls use the callbacks handed in last.
    actions_ = std::move(actions);
    const bool same = given_ && *given_ == person;
    // Another person starts the chat settings over; the same one keeps them.
    if (!same)
        chat_.present(std::nullopt);
    chat_.present(actions_.chat);
    if (same)
        return false;
    // Raised before the coroutines start, since they are given this number to compare with. On the
    // first call given_ is empty, so this part runs then too.
    ++generation_;
    given_ = person;
    person_ = person;
    storedTags_.reset();
    if (actions_.resolve)
        resolve(person, generation_);
    if (actions_.editTags)
        readTags(person, generation_);
    return true;
}

QCoro::Task<void> DskPersonCardState::readTags(DskPerson person, int generation)
{
    // Without a window the tag choice only reads: the card shows the person's tags from the start.
    auto read = actions_.editTags;
    QPointer<DskPersonCardState> self(this);
    std::optional<QString> names;
    try {
        auto reading = read(nullptr, std::move(person));
        names = co_await reading;
    } catch (...) {
        // Not a friend, or the read failed: the line stays as it was given.
    }
    // A choice in progress will bring newer names than this read, so the read gives way to it.
    if (!names || !self || self->generation_ != generation || self->choosingTags_)
        co_return;
    self->storedTags_ = names->trimmed();
    self->person_.tags = *self->storedTags_;
    Q_EMIT self->changed();
}

QCoro::Task<void> DskPersonCardState::resolve(DskPerson person, int generation)
{
    auto call = actions_.resolve;
    QPointer<DskPersonCardState> self(this);
    std::optional<DskPerson> answer;
    try {
        auto asked = call(std::move(person));
        answer = co_await asked;
    } catch (...) {
        // The card keeps what it shows.
    }
    if (!answer || !self || self->generation_ != generation)
        co_return;
    self->person_ = std::move(*answer);
    // The two requests may finish in either order. If readTags() stored "A" first, the resolved
    // record would replace it with its own tags, so "A" is put back here.
    if (self->storedTags_)
        self->person_.tags = *self->storedTags_;
    Q_EMIT self->changed();
}

QCoro::Task<void> DskPersonCardState::editRemark(QString typed)
{
    // A remark of blanks only becomes "" and is still saved, which clears it.
    const QString remark = typed.trimmed();
    if (!actions_.saveRemark) {
        person_.remark = remark;
        Q_EMIT changed();
        co_return;
    }
    auto save = actions_.saveRemark;
    const int generation = generation_;
    QPointer<DskPersonCardState> self(this);
    std::optional<QString> stored;
    try {
        auto saving = save(person_, remark);
        stored = co_await saving;
    } catch (...) {
    }
    if (!self || self->generation_ != generation)
        co_return;
    // A thrown error and an answer of none both end here. On success the card shows the remark
    // that saveRemark returned, not the typed one.
    if (!stored) {
        Q_EMIT self->failed(kRemarkFailed);
        co_return;
    }
    self->person_.remark = *stored;
    Q_EMIT self->changed();
}

QCoro::Task<void> DskPersonCardState::chooseTags(QWidget *from)
{
    if (!actions_.editTags || choosingTags_)
        co_return;
    auto edit = actions_.editTags;
    const int generation = generation_;
    QPointer<DskPersonCardState> self(this);
    choosingTags_ = true;
    std::optional<QString> names;
    std::exception_ptr failure;
    try {
        auto choosing = edit(from, person_);
        names = co_await choosing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the generation check; otherwise a change of person during the choice would
    // leave the flag set and block later choices.
    self->choosingTags_ = false;
    if (self->generation_ != generation)
        co_return;
    // Reported only now, so a failure that belongs to an earlier person stays silent. An error
    // with no text of its own falls back to kTagsFailed.
    if (failure) {
        const QString text = presentError(failure).trimmed();
        Q_EMIT self->failed(text.isEmpty() ? kTagsFailed : text);
        co_return;
    }
    self->storedTags_ = names->trimmed();
    self->person_.tags = *self->storedTags_;
    Q_EMIT self->changed();
}

void DskPersonCardState::editTags(const QString &typed)
{
    // storedTags_ is left alone, as it holds only names that came through actions_.editTags.
    person_.tags = typed.trimmed();
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_dsk_person_card_state.cpp"
