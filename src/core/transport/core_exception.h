#pragma once

#include "core/transport/errors.h"
#include "core/base/json.h"

#include <optional>

namespace orvane {

// A failed product-server call. Status 0 means no usable reply was obtained.
class CoreException : public Failure
{
public:
    // Why a call got no usable reply; callers that retry or queue decide by it, never by the text.
    enum class Cause {
        None,      // a reply, or a local check or malformed reply
        Transport, // the network below HTTP failed, a time limit of the HTTP layer included
        Timeout,   // the server took the request but gave no answer in time ("core 无响应")
        TooLarge,  // the reply's body passed the request's limit; nothing of it was kept
    };

    CoreException(qint64 status, QString message, std::optional<Json> code = std::nullopt,
                  std::optional<Json> data = std::nullopt);
    // Status 0: no usable reply.
    CoreException(Cause cause, QString message);

    // Any other failure of a call as status 0 with the failure's own text; a transport failure or
    // an HTTP-layer time limit keeps its cause.
    static CoreException wrapping(const std::exception &failure);

    qint64 status() const { return status_; }
    Cause cause() const { return cause_; }
    const std::optional<Json> &code() const { return code_; }
    // The reply's data when it was a JSON object.
    const std::optional<Json> &data() const { return data_; }

    QString textForm() const override;

private:
    qint64 status_;
    Cause cause_ = Cause::None;
    std::optional<Json> code_;
    std::optional<Json> data_;
};

// Password sign-in needs the device verified first.
class DeviceVerifyRequiredException : public CoreException
{
public:
    DeviceVerifyRequiredException(QString message, std::optional<Json> data, std::optional<qint64> actionId);
    const std::optional<qint64> &actionId() const { return actionId_; }

private:
    std::optional<qint64> actionId_;
};

} // namespace orvane
