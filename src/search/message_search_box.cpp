/*
 * Turns the edits of a search box into at most one live search. edit() restarts a timer, its tick
 * calls start(), and start() takes a new ticket and launches runBoxSearch, which hands its result
 * to the owner's callback. The coroutine owns copies of its strings and shared pointers and holds
 * the box's state only weakly, so a running search does not keep the box's state alive.
 */
#include "search/message_search_box.h"

#include "search/hidden_search.h"

namespace orvane {

struct MessageSearchBox::State
{
    Deps deps;
    Answer answer;
    std::unique_ptr<Timer> rest;
    SearchGeneration generation;
    QString token;
    QString accid;
    QString pending;
};

namespace {

QCoro::Task<void> runBoxSearch(std::weak_ptr<const void> box, std::shared_ptr<CoreClient> client,
                               std::shared_ptr<NimReadPort> readPort, QString token, QString accid, QString query,
                               SearchContext context, MessageSearchBox::Answer answer)
{
    MessageSearchAnswer found;
    found.query = query;
    try {
        const SearchSnapshot snapshot = co_await runHiddenSearch(token, *client, *readPort, query, accid, context);
        found.messages = snapshot.messages;
        found.cloudApplicable = snapshot.cloudApplicable;
        found.cloudUnavailable = snapshot.cloudUnavailable;
    } catch (const SearchOvertaken &) {
        co_return;
    } catch (...) {
        // Both flags are needed for showsCloudLine() to be true; the message list is still empty
        // here.
        found.cloudApplicable = true;
        found.cloudUnavailable = true;
    }
    // The box may be gone, or a newer search may have begun while this one finished.
    if (box.expired() || context.ticket.overtaken())
        co_return;
    answer(found);
}

} // namespace

MessageSearchBox::MessageSearchBox(Deps deps, Answer answer) : state_(std::make_shared<State>())
{
    state_->deps = std::move(deps);
    state_->answer = std::move(answer);
    TimerSource &timers = state_->deps.timers ? *state_->deps.timers : systemTimers();
    // The callback captures a bare this, so the destructor has to stop the timer.
    state_->rest = timers.createTimer([this] { start(); });
}

MessageSearchBox::~MessageSearchBox()
{
    state_->rest->stop();
    state_->generation.next(); // a running search stops at its next page read
}

void MessageSearchBox::setSession(QString token, QString accid)
{
    // Read at the next start(); a running search keeps the values it was given.
    state_->token = std::move(token);
    state_->accid = std::move(accid);
}

void MessageSearchBox::edit(const QString &text)
{
    // Overtakes the running search at once, so its answer cannot arrive while the new text rests.
    state_->generation.next();
    state_->pending = text.trimmed();
    if (state_->pending.isEmpty()) {
        state_->rest->stop();
        return;
    }
    state_->rest->start(kRest);
}

void MessageSearchBox::start()
{
    State &state = *state_;
    SearchContext context;
    context.clock = state.deps.clock;
    context.timers = state.deps.timers;
    context.ticket = state.generation.next();
    runBoxSearch(std::weak_ptr<const void>(state_), state.deps.client, state.deps.readPort, state.token, state.accid, state.pending, context,
                 state.answer);
}

} // namespace orvane
