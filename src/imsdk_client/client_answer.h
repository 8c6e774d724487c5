#pragma once

#include "imsdk/nim_codes.h"
#include "imsdk/nim_result.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

namespace orvane {

// What the client says when the service's answer does not read as the method promised.
inline QString malformedAnswerText() { return QStringLiteral("malformed answer of the IM service"); }

// The service's answer as the SDK call's result.
template<typename T>
NimResult<T> nimAnswerOf(const WireAnswer &answer)
{
    if (!answer.ok())
        return NimResult<T>::failure(answer.code, answer.desc);
    T value{};
    if (!fromWire(answer.data, value))
        return NimResult<T>::failure(nimcode::kServerError, malformedAnswerText());
    NimResult<T> result = NimResult<T>::success(std::move(value));
    result.code = answer.code;
    return result;
}

inline NimStatus nimStatusOf(const WireAnswer &answer)
{
    NimStatus status = answer.ok() ? nimOk() : NimStatus::failure(answer.code, answer.desc);
    status.code = answer.code;
    return status;
}

} // namespace orvane
