/*
 * Works out the texts under a length-limited field. With 5 of 20 used they are "5/20" and
 * "还可输入15字"; at 20 or beyond, the label says the limit is reached.
 */
#include "friends/remark_length_counter.h"

namespace orvane {

RemarkLengthCounter remarkLengthCounter(int currentLength, std::optional<int> maxLength, bool isFocused)
{
    const int maximum = maxLength.value_or(0);
    const int left = maximum - currentLength;
    RemarkLengthCounter counter;
    counter.text = QString::number(currentLength) + QLatin1Char('/') + QString::number(maximum);
    counter.accessibleLabel = left > 0 ? QStringLiteral("还可输入") + QString::number(left) + QStringLiteral("字")
                                       : QStringLiteral("已达字数上限");
    counter.liveRegion = isFocused;
    return counter;
}

} // namespace orvane
