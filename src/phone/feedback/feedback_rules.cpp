/*
 * Holds the rules of the feedback form and the display values of a sent entry. Each function works
 * from its arguments alone, with no shared state, so calls may come in any order. Text limits are
 * checked on trimmed text through feedbackCodePoints, and a picture's MIME type is chosen through
 * feedbackExtension.
 */
#include "phone/feedback/feedback_rules.h"

#include "ui/theme/app_colors.h"

#include <QDateTime>

namespace orvane {

int feedbackCodePoints(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one code point; a lone surrogate still counts as one.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // "a" followed by one emoji has size 3 but counts 2, because the low half of the pair was
        // skipped above.
        ++count;
    }
    return count;
}

QString feedbackExtension(const QString &name)
{
    const QString last = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // The folder part is already cut off, so "a.b/c" yields nothing, while "x.tar.PNG" yields
    // "png".
    if (dot < 0)
        return {};
    return last.mid(dot + 1).toLower();
}

bool feedbackExtensionAllowed(const QString &extension)
{
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") ||
           extension == QLatin1String("png") || extension == QLatin1String("webp");
}

QString feedbackPickedName(const std::optional<QString> &libraryName)
{
    const QString name = libraryName.value_or(QString()).trimmed();
    const QString last = name.section(QLatin1Char('/'), -1);
    if (!last.contains(QLatin1Char('.')) || last.endsWith(QLatin1Char('.')))
        return QStringLiteral("photo.jpg");
    // The folders stay in the result: "a/b.png" comes back whole, while "a/b" and a null name
    // become "photo.jpg".
    return name;
}

QString feedbackCompressedMime(const QString &name)
{
    const QString extension = feedbackExtension(name);
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    // Any other extension, or none, counts as JPEG.
    return QStringLiteral("image/jpeg");
}

bool feedbackCanSubmit(const QString &content, const QString &contact, bool submitting)
{
    if (submitting)
        return false;
    const int length = feedbackCodePoints(content.trimmed());
    // Blank content trims to 0 and is refused; a blank contact passes, so the contact is optional.
    return length >= 1 && length <= kFeedbackContentMax && feedbackCodePoints(contact.trimmed()) <= kFeedbackContactMax;
}

FeedbackStatusStyle feedbackStatusStyle(const QString &status, const SkinPalette &palette)
{
    // The colour is taken by value, so the palette's own entry keeps its alpha.
    const auto tint = [](QColor colour, double share) {
        colour.setAlphaF(float(share));
        return colour;
    };
    if (status == QLatin1String("accepted"))
        return {QStringLiteral("已受理"), palette.link, tint(palette.link, 0.15)};
    if (status == QLatin1String("fixed"))
        return {QStringLiteral("已修复"), QColor::fromRgba(0xFF2F6B49), palette.accentSoft};
    if (status == QLatin1String("rejected")) {
        const QColor danger = QColor::fromRgba(0xFFFA5151);
        return {QStringLiteral("已拒绝"), danger, tint(danger, 0.12)};
    }
    // Any status not matched above, an empty one included, is shown as waiting.
    return {QStringLiteral("待受理"), palette.textSecondary, palette.neutralFill};
}

QString feedbackTimeText(Instant at)
{
    // The instant counts microseconds, so it is divided down to the milliseconds Qt expects.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(at / 1000, Qt::UTC).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QString::number(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') + two(date.day()) +
           QLatin1Char(' ') + two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

} // namespace orvane
