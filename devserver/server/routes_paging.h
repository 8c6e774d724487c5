#pragma once

#include <QtGlobal>
#include <limits>

namespace orvane {

struct DevRequest;

// A page of a list read newest first by id: "cursor" is the last id of the previous page (the
// page holds smaller ones), "limit" the page's size. Either, when given, is a positive decimal;
// anything else is refused with 400.
struct DevIdPage
{
    qint64 before = std::numeric_limits<qint64>::max();
    qint64 limit = 0;
};
DevIdPage devIdPage(const DevRequest &request, qint64 fallbackLimit, qint64 maxLimit);

} // namespace orvane
