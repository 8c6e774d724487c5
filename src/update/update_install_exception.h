#pragma once

#include "core/transport/errors.h"

namespace orvane {

// A failed install step; its message is the user text ("无法启动安装", "无法打开授权页", the
// host's own text, or the reason the package was refused). Text form:
// "UpdateInstallException: " + text.
class UpdateInstallException : public Failure
{
public:
    using Failure::Failure;
    QString textForm() const override;
};

} // namespace orvane
