// An operations notice's html, read in one walk into styled pieces. Links are http(s) only, and
// script and style text never shows: a script or style element opened where text would show
// adds nothing up to its own end tag, whatever it holds.
#include "fuzz_target.h"

#include "notices/notice_rich_text.h"

namespace {

QString shownText(const QList<orvane::NoticeTextPiece> &pieces)
{
    QString text;
    for (const orvane::NoticeTextPiece &piece : pieces)
        text += piece.text;
    return text;
}

} // namespace

ORVANE_FUZZ_TARGET(notice_rich_text, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    orvane::fuzz::Input input(data, size);
    const bool style = input.flag();
    const QString hidden = QString::fromUtf8(input.piece(255));
    const QString html = QString::fromUtf8(input.rest());
    const QList<orvane::NoticeTextPiece> pieces = orvane::noticeRichTextPieces(html);
    for (const orvane::NoticeTextPiece &piece : pieces) {
        if (piece.mark.link) {
            FUZZ_CHECK(piece.mark.link->startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                       piece.mark.link->startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
        }
    }

    // Only where the html ends in text: a tag written next is read as one.
    const QString shown = shownText(pieces);
    if (shownText(orvane::noticeRichTextPieces(html + QStringLiteral("<br>Y"))) != shown + QStringLiteral("\nY"))
        return 0;
    const QString name = style ? QStringLiteral("style") : QStringLiteral("script");
    // The element's own end tag is where it ends; the content holds none.
    QString content = hidden;
    const QString endTag = QStringLiteral("</") + name;
    for (qsizetype at; (at = content.indexOf(endTag, 0, Qt::CaseInsensitive)) >= 0;)
        content.remove(at, endTag.size());
    const QString withElement = html + QLatin1Char('<') + name + QLatin1Char('>') + content + endTag + QStringLiteral(">Z");
    const QString after = shownText(orvane::noticeRichTextPieces(withElement));
    FUZZ_CHECK(after == shown || after == shown + QLatin1Char('Z'));
    return 0;
}
