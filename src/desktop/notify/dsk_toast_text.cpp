/*
 * Prepares a notice for the notification service: both texts lose control characters and are cut,
 * the body is escaped when the server reads markup, and the level sets the hints and the expiry.
 */
#include "desktop/notify/dsk_toast_text.h"

#include "core/base/text_cut.h"

namespace orvane {

namespace {

bool droppedControl(char16_t unit)
{
    return unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r';
}

} // namespace

QString clipDskToastText(const QString &text, qsizetype limit)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar ch : text) {
        if (!droppedControl(ch.unicode()))
            kept.append(ch);
    }
    // Cut after the filter, so dropped characters do not use up the limit.
    return cutToCodeUnits(kept, limit);
}

QString escapeDskToastMarkup(const QString &text)
{
    // A single pass over the input, so the ampersands of the entities it writes are not escaped
    // again.
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        case u'\'':
            escaped += QStringLiteral("&apos;");
            break;
        default:
            escaped += ch;
        }
    }
    return escaped;
}

DskToastRequest buildDskToast(const DskNotice &notice, bool bodyMarkup)
{
    DskToastRequest request;
    request.summary = clipDskToastText(notice.title, kDskToastTitleLimit);
    const QString body = clipDskToastText(notice.body, kDskToastBodyLimit); // the limit counts the text as typed
    // Escaping follows the cut, so no entity is cut in half; the result may exceed the limit: 200
    // ampersands become 1000 units.
    request.body = bodyMarkup ? escapeDskToastMarkup(body) : body;
    if (notice.level == DskNoticeLevel::urgent) {
        // The notification specification types this hint as a byte, hence uchar rather than int.
        request.hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
        request.expireTimeout = 0;
    } else {
        request.hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
        request.hints.insert(QStringLiteral("suppress-sound"), true);
        request.expireTimeout = -1;
    }
    return request;
}

} // namespace orvane
