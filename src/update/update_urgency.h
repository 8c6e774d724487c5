#pragma once

namespace orvane {

// How strongly the update service asks for the newer version.
enum class UpdateUrgency {
    None,
    Optional,
    Required, // the program may not be used before updating
};

} // namespace orvane
