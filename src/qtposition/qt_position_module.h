#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the program takes from Qt Positioning, behind a library of its own that is loaded on first
// use: only a location message asks for a position, and a start that locates nothing should not
// map and relocate Qt Positioning. The library holds only thin wrappers over Qt; what the program
// does with a position stays in the program. Everything here runs on the UI thread.
namespace orvane::qtposition {

// Why a request ended without a position.
enum class Error {
    none,
    access,        // the system refused this program the position
    closed,        // the system's position service is off
    updateTimeout, // no position within the request's limit
    unknownSource, // the source failed in another way
};

struct Reading
{
    bool valid = false; // a position; else `error` says why there is none
    double lat = 0;
    double lng = 0;
    std::optional<double> horizontalAccuracy; // metres; none when the source does not know it
    Error error = Error::none;
};

// One position source of Qt's.
class Source
{
public:
    // Stops the source: no answer is given after it.
    virtual ~Source() = default;
    // Asks for one update within `limitMs`: `answer` is called once, with a position or an
    // error (Qt gives up with updateTimeout, never with nothing).
    virtual void requestOne(int limitMs, std::function<void(Reading)> answer) = 0;
};

class Module
{
public:
    virtual ~Module() = default;
    // A source replaying `nmeaFile` when one is named, else the system's default (GeoClue2 on
    // Linux desktops); null when Qt finds no such source.
    virtual std::unique_ptr<Source> source(const std::optional<QString> &nmeaFile) = 0;
};

// The name the library exports its module under: `Module *orvaneQtPosition()`.
inline constexpr const char *kEntryName = "orvaneQtPosition";

} // namespace orvane::qtposition
