#pragma once

// Where the desktop's "ovix/location" takes the device's position from: a port asked for one
// update at a time, with Qt Positioning behind it (loaded with the first source).

#include "qtposition/qt_position_module.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane::media {

struct PositionFix
{
    double lat = 0;
    double lng = 0;
    std::optional<double> horizontalAccuracy; // metres; none when the source does not know it
};

// Why a request ended without a fix: the position library's own reasons.
using PositionError = qtposition::Error;

// What one request ended with: a fix, or the error that ended it.
struct PositionReading
{
    std::optional<PositionFix> fix;
    PositionError error = PositionError::none;
};

// One request gives one update or one error, within `limit` (a source that gives up later
// reports updateTimeout then, never nothing).
class PositionSource
{
public:
    virtual ~PositionSource() = default;
    virtual QCoro::Task<PositionReading> requestOne(std::chrono::milliseconds limit) = 0;
};

// Makes a source per request; none when the system has no position source at all.
using PositionSourceFactory = std::function<std::unique_ptr<PositionSource>()>;

// Qt Positioning's source: the NMEA file when one is named, else the system's default
// (GeoClue2 on Linux desktops). None when Qt finds no such source, or when the program's Qt
// Positioning library cannot be loaded (the first call loads it).
std::unique_ptr<PositionSource> createQtPositionSource(const std::optional<QString> &nmeaFile);

// The NMEA file to replay positions from instead of the system's source: the start option
// "--position-nmea=<file>" before the environment's ORVANE_POSITION_NMEA; none when neither
// names a file.
std::optional<QString> positionNmeaFileFrom(const QStringList &arguments, const QString &environmentValue);
// Process-wide because the device's position is one per process; the entry point sets it
// from the start options before any window asks for a position.
void setPositionNmeaFile(std::optional<QString> file);
std::optional<QString> positionNmeaFile();

// The program's source: Qt's, over the process-wide NMEA file when one is set.
PositionSourceFactory systemPositionSources();

} // namespace orvane::media
