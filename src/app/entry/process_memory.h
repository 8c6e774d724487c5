#pragma once

namespace orvane {

// Buffers of a mebibyte and more (a long history's saved database and its decrypted text, a
// picture) get mappings of their own and go back to the system when freed. glibc would raise
// that bound after the first such free, and later buffers would come from the heap, where the
// small objects made between them keep their pages resident. Called once, first thing in main.
void keepLargeBuffersOffTheHeap();

} // namespace orvane
