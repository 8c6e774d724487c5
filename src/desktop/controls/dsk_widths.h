#pragma once

namespace orvane {

// Width of the brand panel of the sign-in frames; 0 for a width that is not positive.
double dskLoginBrandWidth(double width);

// Width of the desktop shell's list column for a requested width inside the shell's total
// width: the rail and splitter are taken off first, and the stage keeps a share of the rest.
double dskClampListWidth(double requested, double total);

// Width of the legacy shell's list column: 280 up to a 1024 wide window, 320 from 1600 on.
double winSessionListWidth(double width);

} // namespace orvane
