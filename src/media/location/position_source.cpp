#include "media/location/position_source.h"

#include "core/async/one_shot.h"

#include <QFileInfo>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QUrl>
#include <QVariantMap>
#include <cmath>

namespace orvane::media {

namespace {

const QString kPositionNmeaOption = QStringLiteral("--position-nmea=");

// NMEA gives only the dilution of precision; the horizontal accuracy is that times the
// receiver's range error, for which a plain GPS receiver's few metres stand in.
constexpr double kNmeaRangeErrorMetres = 5.0;

std::optional<QString> &positionNmeaSlot()
{
    static std::optional<QString> file;
    return file;
}

std::optional<PositionFix> positionFixOf(const QGeoPositionInfo &info)
{
    const QGeoCoordinate coordinate = info.coordinate();
    if (!info.isValid() || !coordinate.isValid())
        return std::nullopt;
    PositionFix fix;
    fix.lat = coordinate.latitude();
    fix.lng = coordinate.longitude();
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
        if (std::isfinite(accuracy) && accuracy >= 0)
            fix.horizontalAccuracy = accuracy;
    }
    return fix;
}

PositionError portErrorOf(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::NoError:
        return PositionError::none;
    case QGeoPositionInfoSource::AccessError:
        return PositionError::access;
    case QGeoPositionInfoSource::ClosedError:
        return PositionError::closed;
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return PositionError::updateTimeout;
    case QGeoPositionInfoSource::UnknownSourceError:
        break;
    }
    return PositionError::unknownSource;
}

class QtPositionSource final : public PositionSource
{
public:
    explicit QtPositionSource(std::unique_ptr<QGeoPositionInfoSource> source) : source_(std::move(source)) {}

    QCoro::Task<PositionReading> requestOne(std::chrono::milliseconds limit) override
    {
        // The source lives as long as this object, which the caller's frame holds until the
        // answer: Qt answers every request, with UpdateTimeoutError at the latest.
        QGeoPositionInfoSource *source = source_.get();
        auto reading = std::make_shared<PositionReading>();
        OneShot answered;
        const QMetaObject::Connection updated = QObject::connect(
            source, &QGeoPositionInfoSource::positionUpdated, source, [reading, answered](const QGeoPositionInfo &info) mutable {
                if (answered.settled())
                    return;
                if (const auto fix = positionFixOf(info)) {
                    reading->fix = fix;
                    answered.settle();
                }
            });
        const QMetaObject::Connection failed = QObject::connect(
            source, &QGeoPositionInfoSource::errorOccurred, source,
            [reading, answered](QGeoPositionInfoSource::Error error) mutable {
                if (answered.settled() || error == QGeoPositionInfoSource::NoError)
                    return;
                reading->error = portErrorOf(error);
                answered.settle();
            });
        source->requestUpdate(int(limit.count()));
        co_await answered;
        QObject::disconnect(updated);
        QObject::disconnect(failed);
        PositionReading out = *reading;
        co_return out;
    }

private:
    std::unique_ptr<QGeoPositionInfoSource> source_;
};

QGeoPositionInfoSource *nmeaReplaySource(const QString &file)
{
    // A file as the source makes the plugin replay it at the pace of its own time stamps.
    const QVariantMap parameters{
        {QStringLiteral("nmea.source"), QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString()}};
    QGeoPositionInfoSource *source = QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, nullptr);
    if (auto *nmea = qobject_cast<QNmeaPositionInfoSource *>(source)) {
        if (std::isnan(nmea->userEquivalentRangeError()))
            nmea->setUserEquivalentRangeError(kNmeaRangeErrorMetres);
    }
    return source;
}

} // namespace

std::unique_ptr<PositionSource> createQtPositionSource(const std::optional<QString> &nmeaFile)
{
    std::unique_ptr<QGeoPositionInfoSource> source(nmeaFile ? nmeaReplaySource(*nmeaFile)
                                                            : QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source)
        return nullptr;
    return std::make_unique<QtPositionSource>(std::move(source));
}

std::optional<QString> positionNmeaFileFrom(const QStringList &arguments, const QString &environmentValue)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(kPositionNmeaOption)) {
            const QString file = argument.mid(kPositionNmeaOption.size()).trimmed();
            if (!file.isEmpty())
                return file;
        }
    }
    const QString file = environmentValue.trimmed();
    return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
}

void setPositionNmeaFile(std::optional<QString> file) { positionNmeaSlot() = std::move(file); }

std::optional<QString> positionNmeaFile() { return positionNmeaSlot(); }

PositionSourceFactory systemPositionSources()
{
    return [] { return createQtPositionSource(positionNmeaFile()); };
}

} // namespace orvane::media
