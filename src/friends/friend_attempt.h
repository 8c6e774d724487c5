#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <type_traits>

namespace orvane {

// What a state's call came to: the value it gave, or the failure it threw.
template<typename T>
struct FriendAttempt
{
    T value{};
    std::exception_ptr failure;
};

template<>
struct FriendAttempt<void>
{
    std::exception_ptr failure;
};

// Makes the call and awaits it, keeping a throw as the failure rather than passing it on: the
// state first checks that it (and its generation) still stands, then words the failure itself.
template<typename Call>
auto friendAttempt(Call call) -> QCoro::Task<FriendAttempt<typename std::invoke_result_t<Call &>::value_type>>
{
    using Value = typename std::invoke_result_t<Call &>::value_type;
    FriendAttempt<Value> outcome;
    try {
        if constexpr (std::is_void_v<Value>)
            co_await call();
        else
            outcome.value = co_await call();
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace orvane
