#include "qtposition/qt_position_module.h"

#include <QFileInfo>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QUrl>
#include <QVariantMap>
#include <cmath>

namespace orvane::qtposition {
namespace {

// NMEA gives only the dilution of precision; the horizontal accuracy is that times the
// receiver's range error, for which a plain GPS receiver's few metres stand in.
constexpr double kNmeaRangeErrorMetres = 5.0;

// A position only when Qt's is valid and has a valid coordinate.
Reading readingOf(const QGeoPositionInfo &info)
{
    Reading reading;
    const QGeoCoordinate coordinate = info.coordinate();
    if (!info.isValid() || !coordinate.isValid())
        return reading;
    reading.valid = true;
    reading.lat = coordinate.latitude();
    reading.lng = coordinate.longitude();
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
        if (std::isfinite(accuracy) && accuracy >= 0)
            reading.horizontalAccuracy = accuracy;
    }
    return reading;
}

Error errorOf(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::NoError:
        return Error::none;
    case QGeoPositionInfoSource::AccessError:
        return Error::access;
    case QGeoPositionInfoSource::ClosedError:
        return Error::closed;
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return Error::updateTimeout;
    case QGeoPositionInfoSource::UnknownSourceError:
        break;
    }
    return Error::unknownSource;
}

// One request in flight: answered once, then its connections go.
struct PendingRequest
{
    std::function<void(Reading)> answer;
    QMetaObject::Connection updated;
    QMetaObject::Connection failed;

    void finish(Reading reading)
    {
        QObject::disconnect(updated);
        QObject::disconnect(failed);
        std::function<void(Reading)> answerNow = std::move(answer);
        answer = nullptr;
        if (answerNow)
            answerNow(std::move(reading));
    }
};

class QtSource final : public Source
{
public:
    explicit QtSource(std::unique_ptr<QGeoPositionInfoSource> source) : source_(std::move(source)) {}

    void requestOne(int limitMs, std::function<void(Reading)> answer) override
    {
        // The connections end with the source, so no answer comes after this object is gone.
        QGeoPositionInfoSource *source = source_.get();
        auto pending = std::make_shared<PendingRequest>();
        pending->answer = std::move(answer);
        pending->updated = QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source,
                                            [pending](const QGeoPositionInfo &info) {
                                                // An update without a position is no answer yet.
                                                if (Reading reading = readingOf(info); reading.valid)
                                                    pending->finish(std::move(reading));
                                            });
        pending->failed = QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                                           [pending](QGeoPositionInfoSource::Error error) {
                                               if (error == QGeoPositionInfoSource::NoError)
                                                   return;
                                               Reading reading;
                                               reading.error = errorOf(error);
                                               pending->finish(std::move(reading));
                                           });
        source->requestUpdate(limitMs);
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

class QtModule final : public Module
{
public:
    std::unique_ptr<Source> source(const std::optional<QString> &nmeaFile) override
    {
        std::unique_ptr<QGeoPositionInfoSource> source(nmeaFile ? nmeaReplaySource(*nmeaFile)
                                                                : QGeoPositionInfoSource::createDefaultSource(nullptr));
        if (!source)
            return nullptr;
        return std::make_unique<QtSource>(std::move(source));
    }
};

} // namespace
} // namespace orvane::qtposition

extern "C" Q_DECL_EXPORT orvane::qtposition::Module *orvaneQtPosition()
{
    static orvane::qtposition::QtModule module;
    return &module;
}
