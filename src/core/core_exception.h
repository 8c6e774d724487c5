#pragma once

#include "core/errors.h"
#include "core/json.h"

#include <optional>

namespace orvane {

// A failed product-server call. Status 0 means no usable reply was obtained.
class CoreException : public Failure
{
public:
    CoreException(qint64 status, QString message, std::optional<Json> code = std::nullopt,
                  std::optional<Json> data = std::nullopt);

    qint64 status() const { return status_; }
    const std::optional<Json> &code() const { return code_; }
    // The reply's data when it was a JSON object.
    const std::optional<Json> &data() const { return data_; }

    QString textForm() const override;

private:
    qint64 status_;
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
