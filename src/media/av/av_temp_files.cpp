/*
 * Makes the private files that recordings and probes work in. Both functions check an extension
 * against 1 to 16 lowercase letters or digits, one refusing a bad suffix and the other falling
 * back to mp4, so a media name cannot bring a path separator into the file name.
 */
#include "media/av/av_temp_files.h"

#include "core/base/file_names.h"
#include "core/base/private_temp.h"
#include "core/base/time_source.h"

#include <QRegularExpression>

namespace orvane::media {

std::unique_ptr<QFile> createPrivateAvFile(const QString &prefix, const QString &suffix)
{
    static const QRegularExpression plainSuffix(QStringLiteral("^\\.[a-z0-9]{1,16}$"));
    if (!plainSuffix.match(suffix).hasMatch())
        return nullptr;
    const QString dir = privateTempDir();
    Instant micros = systemClock().nowMicros();
    // NewOnly creates with O_EXCL: an existing file or a planted link is never opened.
    for (int attempt = 0; attempt < 64; ++attempt, ++micros) {
        auto file = std::make_unique<QFile>(dir + QLatin1Char('/') + prefix + QString::number(micros) + suffix);
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            file->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            return file;
        }
        // Tries the next number just when the name is taken, as 1000 then 1001; another failure,
        // such as a missing folder, ends the search at once.
        if (file->error() != QFileDevice::OpenError || !file->exists())
            return nullptr;
    }
    return nullptr;
}

QString avProbeTempExt(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,16}$"));
    const QString ext = fileExtOf(name, QStringLiteral("mp4"));
    return plain.match(ext).hasMatch() ? ext : QStringLiteral("mp4");
}

} // namespace orvane::media
