/*
 * Hashes a view state over the same fields its defaulted equality compares, so equal states hash
 * alike.
 */
#include "lumet/lumet_view_state.h"

#include <QHashFunctions>

namespace orvane {

size_t qHash(const LumetViewState &state, size_t seed)
{
    // has_value() keeps a missing version apart from an empty one.
    return qHashMulti(seed, state.version.has_value(), state.version.value_or(QString()), int(state.urgency),
                      state.locked, state.size.has_value(), state.size.value_or(0), state.notes, state.skipped,
                      int(state.capability));
}

} // namespace orvane
