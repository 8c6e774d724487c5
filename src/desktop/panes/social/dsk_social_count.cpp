/*
 * Stores a new count before signalling it, and stays silent when the value is unchanged.
 */
#include "desktop/panes/social/dsk_social_count.h"

namespace orvane {

void DskLiveCount::setValue(int value)
{
    if (value == value_)
        return;
    value_ = value;
    Q_EMIT valueChanged(value);
}

} // namespace orvane

#include "moc_dsk_social_count.cpp"
