#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextEdit>
#include <QTextFormat>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace orvane {

class OvixTheme;
class UrlOpener;

// How deep bold/italic/underline/link marks and lists may nest. Deeper openings are ignored,
// so a closing tag never searches more than this many marks, whatever the notice holds.
inline constexpr int kNoticeMaxNesting = 32;

// What a run of notice text is drawn with; `tag` is the tag that opened the mark ("b", "i",
// "u", "a"; empty for the base mark).
struct NoticeMark
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<QString> link;
    QString tag;

    bool sameLook(const NoticeMark &other) const
    {
        return bold == other.bold && italic == other.italic && underline == other.underline && link == other.link;
    }
};

struct NoticeTextPiece
{
    QString text;
    NoticeMark mark;
};

// The notice html subset read in one left-to-right walk: b/strong, i/em, u, a (http and https
// only), ul/ol/li, p, br; script and style content dropped; every other tag dropped. Never
// fails on malformed input, and its cost grows linearly with the text.
QList<NoticeTextPiece> noticeRichTextPieces(const QString &html);

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" and numeric references (decimal, or
// hexadecimal with a small "x") to a character other than a surrogate; everything else stays
// as written.
QString decodeNoticeEntities(const QString &text);

// The usable address of an <a> tag's body: its href value, decoded and trimmed, when it is
// an http or https address.
std::optional<QString> noticeLinkAddress(const QString &tagBody);

// The look text starts from.
struct NoticeTextStyle
{
    QFont font;
    QColor colour;
    double lineHeight = 1.5; // a multiple of the font size
};

// The text property of a link piece that holds the index of its tap handler.
inline constexpr int kNoticeLinkHandlerProperty = QTextFormat::UserProperty + 1;

// Tap handlers of a span, by the index its link pieces carry.
using NoticeLinkHandlers = QList<std::function<void()>>;

// The styled document of the html, built piece by piece (never parsed as HTML by Qt, and it
// never loads anything). A piece with a link becomes an anchor carrying the index of its
// handler (kNoticeLinkHandlerProperty), added to `recognizers`, that calls `onLink` with the
// address.
std::unique_ptr<QTextDocument> noticeRichTextSpan(const QString &html, const NoticeTextStyle &baseStyle,
                                                  const QColor &linkColour,
                                                  std::function<void(const QString &)> onLink,
                                                  NoticeLinkHandlers &recognizers);

// A notice's html drawn as styled, selectable text; a tap on a link opens it in the system
// browser (http and https only). Sized to its text; never scrolls on its own.
class NoticeRichText : public QTextEdit
{
    Q_OBJECT
public:
    NoticeRichText(const QString &html, const OvixTheme &theme, std::shared_ptr<UrlOpener> opener,
                   QWidget *parent = nullptr);
    ~NoticeRichText() override;

    // Rebuilds only when the html differs.
    void setHtmlSource(const QString &html);
    // Where a tap on a link goes (the browser by default).
    void setOnLink(std::function<void(const QString &)> onLink);
    int linkCount() const { return int(handlers_.size()); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    int linkIndexAt(const QPoint &viewportPos) const;
    void fitHeight();

    QString html_;
    NoticeTextStyle style_;
    QColor linkColour_;
    std::shared_ptr<UrlOpener> opener_;
    std::function<void(const QString &)> onLink_;
    NoticeLinkHandlers handlers_;
    QTextDocument *document_ = nullptr; // a child: the editor keeps a pointer to it until it goes
    int pressedLink_ = -1;
};

} // namespace orvane
