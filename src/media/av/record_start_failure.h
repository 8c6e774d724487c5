#pragma once

namespace orvane::media {

// Why a recording did not start; the chat page tells the user which one it was.
enum class RecordStartFailure {
    // The system lists no microphone.
    noInputDevice,
    // The sound library could not be loaded, or it reaches no sound system.
    audioSystemUnavailable,
    // A microphone is there, but the system would not open it for this program.
    refused,
    // Anything else: the recording's file, its encoder, a recorder already gone.
    other,
};

} // namespace orvane::media
