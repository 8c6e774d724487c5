/*
 * Helpers for the media tests: they put bytes on disk, make a 440 Hz tone as a 16-bit WAV in
 * memory and list private temp files by prefix.
 */
#pragma once

#include "core/base/private_temp.h"
#include "media/av/wav_pcm_input.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace orvane::media::avtest {

// Replaces an existing file's contents; a short write counts as failure too.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray toneWav(double seconds, int rate = 16000, int channels = 1, double amplitude = 0.5)
{
    return pcm16WavBytes(toneSamples(seconds, 440.0, amplitude, rate, channels), rate, channels);
}

// The files of the private temporary folder whose names start with `prefix`.
inline QStringList privateTempFiles(const QString &prefix)
{
    return QDir(privateTempDir()).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::System | QDir::Hidden);
}

} // namespace orvane::media::avtest
