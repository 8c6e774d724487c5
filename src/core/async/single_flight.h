#pragma once

#include "core/async/one_shot.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvane {

// Single-flight sharing: concurrent callers of one key share one in-flight task and all get
// its result, or all get its failure. A flight runs to its end even when its owner dies
// first (it owns its state), and when it ends it clears its key only if it is still that
// key's flight: forget() lets a newer flight start that a stale one must not clear.
template<typename Key, typename T>
class SingleFlight
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    struct Flight
    {
        OneShot done{OneShot::Resume::Inline}; // callers go on as they would after co_await task
        std::optional<Value> value;
    };
    using Slots = std::map<Key, std::shared_ptr<Flight>>;

public:
    SingleFlight() : slots_(std::make_shared<Slots>()) {}

    // Joins the flight in the air for `key`, or starts `work` as that key's new flight.
    QCoro::Task<T> run(Key key, std::function<QCoro::Task<T>()> work)
    {
        std::shared_ptr<Flight> flight;
        if (auto found = slots_->find(key); found != slots_->end()) {
            flight = found->second;
        } else {
            flight = std::make_shared<Flight>();
            (*slots_)[key] = flight; // before the work starts: one that ends at once still clears it
            fly(slots_, key, flight, std::move(work));
        }
        return land(std::move(flight));
    }

    bool inFlight(const Key &key) const { return slots_->contains(key); }
    // The next call for `key` starts a new flight; callers of the old one still get its result.
    void forget(const Key &key) { slots_->erase(key); }

private:
    static QCoro::Task<void> fly(std::shared_ptr<Slots> slots, Key key, std::shared_ptr<Flight> flight,
                                 std::function<QCoro::Task<T>()> work)
    {
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await work();
                flight->value = true;
            } else {
                flight->value = co_await work();
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (auto found = slots->find(key); found != slots->end() && found->second == flight)
            slots->erase(found);
        flight->done.settle(error);
    }

    static QCoro::Task<T> land(std::shared_ptr<Flight> flight)
    {
        co_await flight->done;
        if constexpr (!std::is_void_v<T>) {
            T copy = *flight->value; // every caller gets its own: co_return moves from what it is given
            co_return copy;
        }
    }

    std::shared_ptr<Slots> slots_;
};

} // namespace orvane
