/*
 * Turns one-shot position requests into coroutine results over a Qt Positioning module that is
 * looked up at run time. The factory reads the process-wide NMEA file name each time it makes a
 * source, so a name set later reaches only the sources made after it. A source passes the module a
 * callback, which stores the reading and then settles the one-shot that the coroutine awaits. A
 * module that cannot be loaded and a source that cannot be found both come out as a null pointer,
 * which callers must test for.
 */
#include "media/location/position_source.h"

#include "core/async/one_shot.h"
#include "core/base/debug_log.h"
#include "media/program_module.h"

namespace orvane::media {

namespace {

// The equals sign belongs to the prefix, so the name must follow in the same argument.
const QString kPositionNmeaOption = QStringLiteral("--position-nmea=");

// The slot has no lock, so a write must not overlap a read on another thread.
std::optional<QString> &positionNmeaSlot()
{
    static std::optional<QString> file;
    return file;
}

// The program's Qt Positioning library, loaded with the first source from beside the program
// (or from the build tree, for a program that runs there); null when it cannot be loaded.
qtposition::Module *qtPosition()
{
    // The static's initialiser runs once, so a failed load stays null for the rest of the process.
    static qtposition::Module *const module = [] {
        using Entry = qtposition::Module *(*)();
        const auto entry = reinterpret_cast<Entry>(programModuleEntry(QStringLiteral("liborvane_qtposition.so"),
                                                                      QStringLiteral(ORVANE_QTPOSITION_BUILT),
                                                                      qtposition::kEntryName));
        return entry ? entry() : nullptr;
    }();
    return module;
}

// A valid reading leaves the error at none; an invalid one leaves the fix empty.
PositionReading positionReadingOf(const qtposition::Reading &got)
{
    PositionReading reading;
    if (got.valid)
        reading.fix = PositionFix{got.lat, got.lng, got.horizontalAccuracy};
    else
        reading.error = got.error;
    return reading;
}

class QtPositionSource final : public PositionSource
{
public:
    explicit QtPositionSource(std::unique_ptr<qtposition::Source> source) : source_(std::move(source)) {}

    QCoro::Task<PositionReading> requestOne(std::chrono::milliseconds limit) override
    {
        // The source lives as long as this object, which the caller's frame holds until the
        // answer: Qt answers every request, with a time-out at the latest.
        auto reading = std::make_shared<PositionReading>();
        OneShot answered;
        // The callback shares ownership of the reading and holds its own copy of the one-shot, so
        // neither depends on the coroutine's locals. The limit has to fit an int of milliseconds.
        source_->requestOne(int(limit.count()), [reading, answered](qtposition::Reading got) mutable {
            *reading = positionReadingOf(got);
            // Settling comes last because the resumed coroutine reads the shared value.
            answered.settle();
        });
        co_await answered;
        PositionReading out = *reading;
        co_return out;
    }

private:
    std::unique_ptr<qtposition::Source> source_;
};

} // namespace

std::unique_ptr<PositionSource> createQtPositionSource(const std::optional<QString> &nmeaFile)
{
    qtposition::Module *module = qtPosition();
    if (!module) {
        debugLog(QStringLiteral("position: no source, the Qt Positioning library is not loaded"));
        return nullptr;
    }
    std::unique_ptr<qtposition::Source> source = module->source(nmeaFile);
    if (!source)
        return nullptr;
    return std::make_unique<QtPositionSource>(std::move(source));
}

std::optional<QString> positionNmeaFileFrom(const QStringList &arguments, const QString &environmentValue)
{
    for (const QString &argument : arguments) {
        // The first option with a non-blank value wins; a blank one is skipped, so a later option
        // or the environment can still name the file.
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
