#pragma once

#include "core/transport/errors.h"

namespace orvane {

// A call of the IM SDK that failed outright instead of answering a result. Its text form is
// "code=" with the number and then the description, which the bridge's failure lines parse.
class NimSdkException : public Failure
{
public:
    NimSdkException(int code, QString desc);

    int code() const { return code_; }
    QString textForm() const override;

private:
    int code_;
};

} // namespace orvane
