#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QString>
#include <optional>

namespace orvane {

// The stored form of a window frame: "x,y,width,height", the frame raised to the minimum,
// each number the shortest decimal that reads back to the same value, always with a point
// ("1024.0").
QString encodeDskFrame(const DskWindowFrame &frame);

// Exactly four comma-separated finite decimal numbers (blanks around each allowed), raised
// to the minimum; none for anything else.
std::optional<DskWindowFrame> decodeDskFrame(const QString &text);

} // namespace orvane
