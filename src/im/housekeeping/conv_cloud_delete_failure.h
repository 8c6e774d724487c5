#pragma once

#include <QString>
#include <exception>

namespace orvane {

// How the cloud-delete queue reads the failures of its steps; each works on the failure's
// text as it prints.

// The digits of the first "code=<digits>" in the text, or "unknown".
QString cloudFailureCode(const std::exception_ptr &failure);
// The conversation is not there: code 191006, or a text with "不存在" / "not exist".
bool cloudDeleteIsAbsent(const std::exception_ptr &failure);
// Worth trying again later: a time-out, a product-server failure without a reply, or a
// transport failure; never when the conversation is absent.
bool cloudDeleteIsNetwork(const std::exception_ptr &failure);
// For failures of hiding the server conversation: the conversation is already gone (404,
// or absent by its text), unless the failure is a time-out or a network failure.
bool coreHideAlreadyDone(const std::exception_ptr &failure);

} // namespace orvane
