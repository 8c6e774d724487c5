#pragma once

namespace orvane {

// Buffers of a mebibyte and more (a long history's saved database and its decrypted text, a
// picture) get mappings of their own and go back to the system when freed. glibc would raise
// that bound after the first such free, and later buffers would come from the heap, where the
// small objects made between them keep their pages resident. Called once, first thing in main.
void keepLargeBuffersOffTheHeap();

// The UI thread keeps its heap and every other thread shares one more. glibc gives each new
// thread a heap of its own, and what a short-lived helper thread frees there (the start-up's
// font and brand-mark work, a decode) stays resident, unused by anyone. The helpers do not wait
// on the UI thread's heap lock, and small blocks come from each thread's own cache. Called once,
// first thing in main.
void shareOneHeapAmongHelperThreads();

} // namespace orvane
