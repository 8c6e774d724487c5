#pragma once

namespace orvane {

// How strongly the update service asks for the newer version. The update checks decide it and
// the prompts draw it; it lives here, below both, so the prompts never include the checks.
enum class UpdateUrgency {
    None,
    Optional,
    Required, // the program may not be used before updating
};

} // namespace orvane
