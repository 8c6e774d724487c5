/*
 * Builds the short texts of file bubbles and sorts files into types. Tone and badge work on an
 * extension the caller has already extracted, while the video and audio tests take a whole name
 * and also accept a matching MIME type. Those tests keep their own, wider lists, so an extension
 * such as "3gp" counts as video and still has the generic tone.
 */
#include "media/media_labels.h"

#include "core/base/file_names.h"

#include <QStringList>

namespace orvane::media {

QString formatByteSize(qint64 bytes)
{
    const qint64 b = qMax<qint64>(bytes, 0);
    if (b < 1024)
        return QString::number(b) + QStringLiteral(" B");
    // The unit is chosen from the bytes before rounding, so 1048575 still reads "1024.0 KB" and
    // 1048576 reads "1.0 MB".
    if (b >= 1048576)
        return QString::number(double(b) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(b) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString formatDurationSeconds(int seconds)
{
    return QString::number(qMax(seconds, 0)) + QChar(0x2033);
}

FileTone fileToneOf(const QString &ext)
{
    struct ToneRow
    {
        FileTone tone;
        QStringList exts;
    };
    // Each extension stands in one row only, so the order of the rows does not matter.
    static const ToneRow rows[] = {
        {FileTone::Doc, {"pdf", "doc", "docx", "txt", "md"}},
        {FileTone::Sheet, {"xls", "xlsx", "csv"}},
        {FileTone::Slides, {"ppt", "pptx"}},
        {FileTone::Archive, {"zip", "rar", "7z", "gz", "tar"}},
        {FileTone::Image, {"jpg", "jpeg", "png", "gif", "webp", "bmp", "heic", "heif"}},
        {FileTone::Audio, {"mp3", "wav", "aac", "m4a"}},
        {FileTone::Video, {"mp4", "mov", "avi", "mkv", "webm"}},
    };
    for (const ToneRow &row : rows)
        if (row.exts.contains(ext))
            return row.tone;
    return FileTone::Generic;
}

QString fileTypeMark(const QString &ext)
{
    // These spellings come before the general rule, which would give "JPEG" or "DOCX"; "mpeg" and
    // "mpg" have no tone row and would end as "?".
    if (ext == QLatin1String("jpeg") || ext == QLatin1String("jpg"))
        return QStringLiteral("JPG");
    if (ext == QLatin1String("docx"))
        return QStringLiteral("DOC");
    if (ext == QLatin1String("xlsx"))
        return QStringLiteral("XLS");
    if (ext == QLatin1String("pptx"))
        return QStringLiteral("PPT");
    if (ext == QLatin1String("mpeg") || ext == QLatin1String("mpg"))
        return QStringLiteral("MP4");
    if (fileToneOf(ext) != FileTone::Generic)
        return ext.toUpper().left(4);
    return QStringLiteral("?");
}

bool looksLikeVideo(const QString &name, const QString &mime)
{
    static const QStringList exts = {"mp4", "mov", "avi", "mkv", "webm", "3gp", "m4v", "mpeg", "mpg"};
    // Either sign is enough, so a name without a known extension still passes on its MIME type.
    return exts.contains(fileExtOf(name, QString())) || mime.toLower().startsWith(QLatin1String("video/"));
}

bool looksLikeAudio(const QString &name, const QString &mime)
{
    static const QStringList exts = {"mp3", "wav", "aac", "m4a", "ogg", "amr", "flac", "wma", "opus", "aiff", "caf"};
    return exts.contains(fileExtOf(name, QString())) || mime.toLower().startsWith(QLatin1String("audio/"));
}

QString replaceExt(const QString &name, const QString &ext)
{
    QString base = fileNameOnly(name);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "a.tar.gz" with "zip" gives "a.tar.zip". With no dot, or one
    // at index 0, nothing is cut and the new extension is appended.
    if (dot > 0)
        base.truncate(dot);
    return fileNameOnly(base + QLatin1Char('.') + ext);
}

} // namespace orvane::media
