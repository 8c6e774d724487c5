#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

namespace orvane {

// The label of a voice bubble: the clip's length ("5″"), or once playback has started the
// elapsed whole seconds over it ("1″/5″").
QString chatAudioLabel(bool playing, qint64 elapsedMs, int clipSeconds);

// How far a clip has played, 0..1; 0 for a clip without a length.
double chatAudioProgress(qint64 elapsedMs, int clipSeconds);

// The three sound arcs beside the label. While playing they pulse with the wave animation;
// paused, they are lit by progress.
namespace AudioWave {

inline constexpr double kWidth = 28;
inline constexpr double kHeight = 18;
inline constexpr double kStroke = 1.6;
// The arcs open to the right: from -60° through 120°.
inline constexpr double kStartDegrees = -60;
inline constexpr double kSpanDegrees = 120;

// While playing: the animation value (0..1) times 3, rounded down, clamped to 0..2; -1 when
// not playing.
int phase(bool playing, double animationValue);

} // namespace AudioWave

// One arc of the wave, on the circle `circle`, in an area of AudioWave::kWidth by kHeight.
struct VoiceArc
{
    QRectF circle;
    bool lit = false;
    bool operator==(const VoiceArc &) const = default;
};

// The geometry the wave is painted from.
namespace VoiceArcPainter {

// The centre the arcs share, at 0.08 of the width and half the height.
QPointF centre(QSizeF area);
// Arc i lies on a circle of diameter 2 × (0.28 + 0.24 i) × height. It is lit when the phase
// is 0 or more and i is at most the phase, or when the phase is -1 and progress + 0.001 is
// at least (i + 1) / 3.
QList<VoiceArc> arcs(int phase, double progress, QSizeF area = QSizeF(AudioWave::kWidth, AudioWave::kHeight));
bool lit(int index, int phase, double progress);

} // namespace VoiceArcPainter

} // namespace orvane
