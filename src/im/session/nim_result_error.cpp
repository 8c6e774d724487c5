/*
 * Reads the SDK's code and details back out of a caught failure, whichever of the two exception
 * types carries them.
 */
#include "im/session/nim_result_error.h"

#include "imsdk/nim_failure.h"

namespace orvane {

NimResultError::NimResultError(int code, QString details, QString message)
    : StateError(std::move(message)), code_(code), details_(std::move(details))
{
}

std::optional<int> nimFailureCode(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by the
        // catch clauses below.
        std::rethrow_exception(failure);
    } catch (const NimSdkException &sdk) {
        return sdk.code();
    } catch (const NimResultError &result) {
        return result.code();
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> nimFailureDetails(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const NimSdkException &sdk) {
        // For this type the message serves as the details; a NimResultError keeps its details
        // apart from the text people see.
        return sdk.message();
    } catch (const NimResultError &result) {
        return result.details();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvane
