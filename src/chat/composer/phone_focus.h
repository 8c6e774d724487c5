#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

namespace orvane {

// Runs `action` (a page pushed over the chat) with the composer's field out of the focus
// chain: the field gives up the focus and may not take it back while the pushed page closes.
// Its focus policy comes back afterwards, also when the action fails, and the action's result
// or failure is handed on.
template <typename T>
QCoro::Task<T> pushWithoutRestoringFocus(QPointer<QWidget> field, std::function<QCoro::Task<T>()> action)
{
    const Qt::FocusPolicy before = field ? field->focusPolicy() : Qt::StrongFocus;
    if (field) {
        field->clearFocus();
        field->setFocusPolicy(Qt::NoFocus);
    }
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        auto running = action();
        result = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (field)
        field->setFocusPolicy(before);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

// What a pick gives when there is nothing to push over.
inline QCoro::Task<QStringList> emptyPhotoPick() { co_return QStringList(); }

} // namespace orvane
