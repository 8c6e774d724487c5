#pragma once

// The one function of the QR reading library, loaded on first use: plain C types, so that
// the library and the program share no C++ types across the boundary.
extern "C" {

// Called once for each code found, with its text as UTF-8 (not terminated).
using OrvaneQrFound = void (*)(void *context, const char *utf8, int size);

// Reads the QR codes of an 8-bit grey picture (`stride` bytes a row); `thorough` takes the
// slower search that finds codes a quick look misses. Answers how many were found.
using OrvaneReadQrCodes = int (*)(const unsigned char *grey, int width, int height, int stride, int thorough,
                                  OrvaneQrFound found, void *context);

} // extern "C"

namespace orvane::qrdecode {

// The name the library exports `OrvaneReadQrCodes` under.
inline constexpr const char *kEntryName = "orvaneReadQrCodes";

} // namespace orvane::qrdecode
