#pragma once

#include <QString>
#include <optional>

namespace orvane {

// What the counter under the remark field says: the visible "current/maximum" and, for
// assistive technology, one label that is a live region while the field has focus.
struct RemarkLengthCounter
{
    QString text;
    QString accessibleLabel;
    bool liveRegion = false;

    bool operator==(const RemarkLengthCounter &) const = default;
};

// A missing maximum counts as 0.
RemarkLengthCounter remarkLengthCounter(int currentLength, std::optional<int> maxLength, bool isFocused);

} // namespace orvane
