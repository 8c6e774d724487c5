#pragma once

#include "core/transport/errors.h"

#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// A failed SDK result turned into a state error. The message is the text people see; the
// result's code and details travel with it, so that rules decide by the code.
class NimResultError : public StateError
{
public:
    NimResultError(int code, QString details, QString message);

    int code() const { return code_; }
    // The SDK's error details as it gave them (may be empty).
    const QString &details() const { return details_; }

private:
    int code_;
    QString details_;
};

// The SDK result code a failure carries: a NimSdkException's or a NimResultError's; none for
// any other failure.
std::optional<int> nimFailureCode(const std::exception_ptr &failure);
// The SDK's own error details of such a failure; none for any other failure.
std::optional<QString> nimFailureDetails(const std::exception_ptr &failure);

} // namespace orvane
