/*
 * Works out what a voice bubble shows: its time label, its progress and which of three arcs are
 * lit. Everything is computed from the arguments, with no state kept.
 */
#include "chat/rows/chat_audio_wave.h"

#include "media/media_labels.h"

#include <algorithm>
#include <cmath>

namespace orvane {

QString chatAudioLabel(bool playing, qint64 elapsedMs, int clipSeconds)
{
    const QString clip = media::formatDurationSeconds(clipSeconds);
    // A clip paused part way keeps the two-part label.
    if (!playing && elapsedMs <= 0)
        return clip;
    // Whole seconds, rounded down: 3400 ms counts as 3.
    return media::formatDurationSeconds(int(std::max<qint64>(elapsedMs, 0) / 1000)) + QLatin1Char('/') + clip;
}

double chatAudioProgress(qint64 elapsedMs, int clipSeconds)
{
    if (clipSeconds <= 0)
        return 0;
    return std::clamp(double(elapsedMs) / (double(clipSeconds) * 1000.0), 0.0, 1.0);
}

int AudioWave::phase(bool playing, double animationValue)
{
    if (!playing)
        return -1;
    // A value of 0.5 gives phase 1; exactly 1.0 would give 3, so it is held at 2.
    return std::clamp(int(std::floor(animationValue * 3)), 0, 2);
}

QPointF VoiceArcPainter::centre(QSizeF area)
{
    return {0.08 * area.width(), area.height() / 2};
}

bool VoiceArcPainter::lit(int index, int phase, double progress)
{
    if (phase >= 0)
        return index <= phase;
    // At rest the arcs follow progress in thirds; the 0.001 lets a rounded 0.333 light the first.
    return progress + 0.001 >= double(index + 1) / 3.0;
}

QList<VoiceArc> VoiceArcPainter::arcs(int phase, double progress, QSizeF area)
{
    const QPointF c = centre(area);
    QList<VoiceArc> out;
    for (int i = 0; i < 3; ++i) {
        // The radii are 0.28, 0.52 and 0.76 of the height.
        const double radius = (0.28 + 0.24 * i) * area.height();
        out.append(VoiceArc{QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), lit(i, phase, progress)});
    }
    return out;
}

} // namespace orvane
