#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace orvane {

// Every IM SDK answer counts as successful when its code is 0 or 200.
inline bool nimSucceeded(int code) { return code == 0 || code == 200; }

// The answer of one IM SDK call: a result code, an error description and the data.
template<typename T>
struct NimResult
{
    int code = 200;
    std::optional<QString> desc;
    std::optional<T> data;

    bool ok() const { return nimSucceeded(code); }

    static NimResult success(T value)
    {
        NimResult result;
        result.data = std::move(value);
        return result;
    }
    static NimResult failure(int code, QString desc)
    {
        NimResult result;
        result.code = code;
        result.desc = std::move(desc);
        return result;
    }
};

// The answer of a call that carries no data.
using NimStatus = NimResult<std::monostate>;

inline NimStatus nimOk() { return NimStatus::success(std::monostate{}); }

} // namespace orvane
