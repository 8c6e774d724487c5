/*
 * Turns a small subset of HTML into a read-only text widget that sends link taps to a callback. A
 * hand-written scan splits the source into tags and text, and NoticeWalk keeps the open marks and
 * lists and collects styled pieces. noticeRichTextSpan writes the pieces into a QTextDocument and
 * stores in each linked piece the index of its handler. Document and handler list must therefore
 * be rebuilt together, as rebuild() does. The mouse events read that index back to recognise a
 * tap, and the widget's height follows the laid-out text because its scroll bars are off.
 */
#include "notices/notice_rich_text.h"

#include "ui/theme/ovix_theme.h"
#include "update/url_opener.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace orvane {
namespace {

// Fixed ASCII ranges, because QChar::isLetter() also accepts letters of other scripts, which can't
// be part of a tag or entity name here.
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The -1 for anything but a hex digit doubles as the stop test of the digit scan in
// decodeNoticeEntities.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

constexpr char32_t kLastCodePoint = 0x10FFFF;

// A numeric reference's character; none out of range or for a lone surrogate, which would
// make the text ill-formed.
std::optional<char32_t> referencedCharacter(QStringView digits, int base)
{
    // The caller has already checked that the digits fit the base. "65" in base 10 runs 6, then 6
    // * 10 + 5 = 65, which is "A". The limit is tested after each digit, so value never exceeds
    // 0x10FFFF before the next multiplication and 32 bits are enough.
    char32_t value = 0;
    for (QChar c : digits) {
        value = value * char32_t(base) + char32_t(base == 16 ? hexValue(c) : c.unicode() - u'0');
        if (value > kLastCodePoint)
            return std::nullopt; // stop before a long run of digits overflows
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return value;
}

std::optional<QChar> namedCharacter(QStringView name)
{
    if (name == u"amp")
        return QChar(u'&');
    if (name == u"lt")
        return QChar(u'<');
    if (name == u"gt")
        return QChar(u'>');
    if (name == u"quot")
        return QChar(u'"');
    if (name == u"apos")
        return QChar(u'\'');
    if (name == u"nbsp")
        return QChar(u' ');
    return std::nullopt;
}

void appendCodePoint(QString &out, char32_t value)
{
    // A QChar is one UTF-16 unit, so a character above U+FFFF needs two: 0x1F600 is appended as
    // D83D DE00.
    if (QChar::requiresSurrogates(value)) {
        out += QChar(QChar::highSurrogate(value));
        out += QChar(QChar::lowSurrogate(value));
    } else {
        out += QChar(char16_t(value));
    }
}

struct ListFrame
{
    bool ordered = false;
    int counter = 0;
};

// The walk's state: pieces so far, the mark stack (the base mark at the bottom, never
// removed), the open lists and how many script and style elements are open.
class NoticeWalk
{
public:
    QList<NoticeTextPiece> pieces;
    // Each kind counts its own: a script's end tag never ends a style, nor the other way.
    int scriptDepth = 0;
    int styleDepth = 0;

    bool skipping() const { return scriptDepth > 0 || styleDepth > 0; }

    NoticeWalk() { marks_.append(NoticeMark{}); }

    void addText(const QString &text)
    {
        if (text.isEmpty() || skipping())
            return;
        const NoticeMark &top = marks_.last();
        // Text that looks like the last piece extends it, so an ignored tag in the middle of a
        // sentence doesn't split the run.
        if (!pieces.isEmpty() && pieces.last().mark.sameLook(top))
            pieces.last().text += text;
        else
            pieces.append({text, top});
    }

    void breakLine()
    {
        // Breaks only after text that doesn't already end a line. "<p>a</p><p>b</p>" gives
        // "a\nb\n": no empty first line, and the closing and the next opening tag share one break.
        if (!pieces.isEmpty() && !pieces.last().text.endsWith(u'\n'))
            addText(QStringLiteral("\n"));
    }

    void tag(QStringView raw)
    {
        QStringView body = raw.trimmed();
        if (body.isEmpty())
            return;
        const bool closing = body.startsWith(u'/');
        if (closing)
            body = body.mid(1).trimmed();
        const bool selfClosing = body.endsWith(u'/');
        if (selfClosing)
            body.chop(1);
        qsizetype nameEnd = 0;
        // Stops at the first other character, so "a href=..." yields "a". A body that starts with
        // something else, such as "!doctype", has no name and is dropped.
        while (nameEnd < body.size() && (isAsciiLetter(body[nameEnd]) || isAsciiDigit(body[nameEnd])))
            ++nameEnd;
        if (nameEnd == 0)
            return;
        const QString name = body.left(nameEnd).toString().toLower();

        if (name == u"script" || name == u"style") {
            if (selfClosing)
                return;
            int &depth = name == u"script" ? scriptDepth : styleDepth;
            // Clamped at 0, since a stray end tag would otherwise leave -1, and the next opening
            // would only bring the depth to 0 and let its content through as text.
            depth = closing ? std::max(0, depth - 1) : depth + 1;
            return;
        }
        if (skipping())
            return;
        // Tested before the self-closing return below, so "<br>" and "<br/>" both break the line.
        // Unlike breakLine(), it adds a newline even after another one, so two in a row leave an
        // empty line.
        if (name == u"br") {
            addText(QStringLiteral("\n"));
            return;
        }
        // No end tag follows a self-closing one, so opening a mark or list for it would style the
        // rest of the notice.
        if (selfClosing)
            return;
        if (closing)
            close(name);
        else
            open(name, body);
    }

private:
    void open(const QString &name, QStringView body)
    {
        if (name == u"b" || name == u"strong") {
            pushMark(QStringLiteral("b"), [](NoticeMark &m) { m.bold = true; });
        } else if (name == u"i" || name == u"em") {
            pushMark(QStringLiteral("i"), [](NoticeMark &m) { m.italic = true; });
        } else if (name == u"u") {
            pushMark(QStringLiteral("u"), [](NoticeMark &m) { m.underline = true; });
        } else if (name == u"a") {
            // Without an acceptable address no mark is pushed, and the words inside stay as
            // ordinary text.
            if (std::optional<QString> address = noticeLinkAddress(body.toString()))
                pushMark(QStringLiteral("a"), [&address](NoticeMark &m) { m.link = *address; });
        } else if (name == u"ul" || name == u"ol") {
            // Past the limit the list is only counted. Items in it continue the deepest list that
            // was kept.
            if (lists_.size() >= kNoticeMaxNesting)
                ++listOverflow_;
            else
                lists_.append({name == u"ol", 0});
        } else if (name == u"li") {
            startItem();
        } else if (name == u"p") {
            breakLine();
        }
    }

    void close(const QString &name)
    {
        if (name == u"b" || name == u"strong")
            popTo(u"b");
        else if (name == u"i" || name == u"em")
            popTo(u"i");
        else if (name == u"u")
            popTo(u"u");
        else if (name == u"a")
            popTo(u"a");
        else if (name == u"ul" || name == u"ol")
            dropList();
        else if (name == u"li" || name == u"p")
            breakLine();
    }

    template<typename Set>
    void pushMark(QString tag, Set set)
    {
        // The base mark plus kNoticeMaxNesting: deeper openings are ignored.
        if (marks_.size() > kNoticeMaxNesting)
            return;
        // Starts from the mark below, so looks add up: "i" inside "b" is bold and italic.
        NoticeMark mark = marks_.last();
        set(mark);
        mark.tag = std::move(tag);
        marks_.append(std::move(mark));
    }

    // Removes the nearest mark opened by `tag` and every mark above it; the search is bounded
    // by the nesting limit.
    void popTo(QStringView tag)
    {
        // Stops above index 0, so marks_.last() is always valid. For "<b><i>x</b>y" the stack is
        // base, b, i; closing b cuts it to the base, and "y" is plain although i was never closed.
        for (qsizetype at = marks_.size() - 1; at >= 1; --at) {
            if (marks_[at].tag == tag) {
                marks_.resize(at);
                return;
            }
        }
    }

    void dropList()
    {
        // The uncounted lists are the innermost ones, so their end tags come first and must use up
        // the overflow before a real frame is removed.
        if (listOverflow_ > 0)
            --listOverflow_;
        else if (!lists_.isEmpty())
            lists_.removeLast();
    }

    void startItem()
    {
        // An item outside any list still gets its own line and a bullet, but there is no frame to
        // count it in.
        if (lists_.isEmpty()) {
            breakLine();
            addText(QStringLiteral("• "));
            return;
        }
        ListFrame &frame = lists_.last();
        // The count belongs to the innermost list, so an outer ordered list goes on with its own
        // number after a nested one has closed.
        ++frame.counter;
        breakLine();
        addText(frame.ordered ? QString::number(frame.counter) + QStringLiteral(". ") : QStringLiteral("• "));
    }

    QList<NoticeMark> marks_;
    QList<ListFrame> lists_;
    int listOverflow_ = 0; // lists opened past the limit, so their closings drop nothing
};

} // namespace

// Decodes in a single pass and never looks at its own output again: "&amp;lt;" becomes the text
// "&lt;", not "<".
QString decodeNoticeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        // A reference ends at the ';' after its run; end is that ';' when the run is well formed.
        qsizetype start = i + 1;
        qsizetype end = start;
        std::optional<char32_t> decoded;
        if (start < n && text[start] == u'#') {
            const bool hex = start + 1 < n && text[start + 1] == u'x';
            const qsizetype digits = start + (hex ? 2 : 1);
            end = digits;
            while (end < n && (hex ? hexValue(text[end]) >= 0 : isAsciiDigit(text[end])))
                ++end;
            // Needs at least one digit and the closing ";". "&#;" and "&#65" without its ";" stay
            // as written.
            if (end > digits && end < n && text[end] == u';')
                decoded = referencedCharacter(QStringView(text).mid(digits, end - digits), hex ? 16 : 10);
        } else {
            while (end < n && isAsciiLetter(text[end]))
                ++end;
            if (end > start && end < n && text[end] == u';') {
                if (std::optional<QChar> named = namedCharacter(QStringView(text).mid(start, end - start)))
                    decoded = named->unicode();
            }
        }
        if (decoded) {
            appendCodePoint(out, *decoded);
            i = end + 1;
        } else {
            // Not a reference we decode: written as it stands. What follows the '&' holds no
            // other '&', so the scan simply goes on.
            out += c;
            ++i;
        }
    }
    return out;
}

std::optional<QString> noticeLinkAddress(const QString &tagBody)
{
    static const QRegularExpression href(
        QStringLiteral("href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = href.match(tagBody);
    if (!match.hasMatch())
        return std::nullopt;
    QString value;
    for (int group = 1; group <= 3; ++group) {
        // Tests the start, not the text, because a quoted but empty value is a match too, while a
        // group that took no part has start -1.
        if (match.capturedStart(group) >= 0) {
            value = match.captured(group);
            break;
        }
    }
    // Decoded and trimmed before the scheme test, so the test sees the very string that is
    // returned. An "&amp;" between two parameters becomes a plain "&". Other schemes, and relative
    // addresses, give none.
    value = decodeNoticeEntities(value).trimmed();
    if (!value.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)
        && !value.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        return std::nullopt;
    return value;
}

QList<NoticeTextPiece> noticeRichTextPieces(const QString &html)
{
    NoticeWalk walk;
    const QStringView view(html);
    const qsizetype n = view.size();
    qsizetype i = 0;
    while (i < n) {
        // Tested before the tag branch, so a ">" inside a comment doesn't end it. A comment that
        // is never closed drops the rest of the source.
        if (view.mid(i).startsWith(u"<!--")) {
            const qsizetype end = view.indexOf(u"-->", i + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        if (view[i] == u'<') {
            const qsizetype end = view.indexOf(u'>', i + 1);
            if (end < 0) {
                // A "<" with no ">" after it can't be a tag, so the rest is kept as text, "<"
                // included.
                walk.addText(decodeNoticeEntities(view.mid(i).toString()));
                break;
            }
            walk.tag(view.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        qsizetype end = view.indexOf(u'<', i);
        if (end < 0)
            end = n;
        // addText() would drop skipped text anyway; asking here saves decoding a script's or
        // style's content.
        if (!walk.skipping())
            walk.addText(decodeNoticeEntities(view.mid(i, end - i).toString()));
        i = end;
    }
    return std::move(walk.pieces);
}

std::unique_ptr<QTextDocument> noticeRichTextSpan(const QString &html, const NoticeTextStyle &baseStyle,
                                                  const QColor &linkColour,
                                                  std::function<void(const QString &)> onLink,
                                                  NoticeLinkHandlers &recognizers)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(baseStyle.font);
    document->setDocumentMargin(0);
    QTextCursor cursor(document.get());
    QTextBlockFormat block;
    // A multiple of the font size, as the theme means it, not of the face's own line spacing.
    const double size = baseStyle.font.pixelSize() > 0 ? baseStyle.font.pixelSize() : baseStyle.font.pointSizeF() * 4 / 3;
    // With a 14 px font and a factor of 1.5 lines are 21 px high. insertText() turns a newline
    // into a new block with the current block format, so setting it once covers the whole notice.
    block.setLineHeight(baseStyle.lineHeight * size, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    const auto shared = std::make_shared<std::function<void(const QString &)>>(std::move(onLink));
    for (const NoticeTextPiece &piece : noticeRichTextPieces(html)) {
        const NoticeMark &mark = piece.mark;
        QTextCharFormat format;
        // The font comes first because setFont() writes weight, italic and underline as well and
        // would undo the calls below.
        format.setFont(baseStyle.font);
        format.setFontWeight(mark.bold ? 700 : baseStyle.font.weight());
        format.setFontItalic(mark.italic || baseStyle.font.italic());
        format.setFontUnderline(mark.underline || mark.link.has_value());
        format.setForeground(mark.link ? linkColour : baseStyle.colour);
        if (mark.link) {
            // A tap runs the handler the piece names; the address is kept only for "copy link".
            // Nothing in the document is ever resolved or loaded by Qt.
            format.setAnchor(true);
            format.setAnchorHref(*mark.link);
            // The size before the append is the index the new handler gets. A link with a bold
            // word inside can take several indexes, one for each of its pieces.
            format.setProperty(kNoticeLinkHandlerProperty, int(recognizers.size()));
            recognizers.append([shared, address = *mark.link] {
                if (*shared)
                    (*shared)(address);
            });
        }
        cursor.insertText(piece.text, format);
    }
    return document;
}

namespace {

// Takes opener and address by value, so both stay alive in the coroutine's frame until the opening
// ends. The caller doesn't keep the task, so failures have to be caught here.
QCoro::Task<void> openNoticeLink(std::shared_ptr<UrlOpener> opener, QString url)
{
    try {
        co_await openExternalUrl(*opener, url);
    } catch (const std::exception &) {
        // A link the system refused or could not open: the notice stays as it is.
    }
}

} // namespace

NoticeRichText::NoticeRichText(const QString &html, const OvixTheme &theme, std::shared_ptr<UrlOpener> opener,
                               QWidget *parent)
    : QTextEdit(parent), opener_(std::move(opener))
{
    setObjectName(QStringLiteral("noticeRichText"));
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    // Selection only, without Qt's own link handling; taps on links are recognised in the mouse
    // events below.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, move events arrive only while a button is held, and the pointer would not
    // change when hovering over a link.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    const SkinPalette &colours = theme.colours();
    style_.font = theme.font(OvixTextRole::bodyMedium);
    style_.font.setPixelSize(14);
    style_.colour = colours.textPrimary;
    style_.lineHeight = 1.5;
    linkColour_ = colours.link;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, style_.colour);
    setPalette(palette);

    // The default callback, until setOnLink() replaces it. It locks the opener for the call and
    // hands that reference to the coroutine.
    onLink_ = [weakOpener = std::weak_ptr<UrlOpener>(opener_)](const QString &url) {
        if (std::shared_ptr<UrlOpener> through = weakOpener.lock())
            openNoticeLink(std::move(through), url);
    };
    html_ = html;
    rebuild();
}

NoticeRichText::~NoticeRichText() = default;

void NoticeRichText::setHtmlSource(const QString &html)
{
    // Setting the same source again keeps the document, and with it the user's selection.
    if (html == html_)
        return;
    html_ = html;
    rebuild();
}

void NoticeRichText::setOnLink(std::function<void(const QString &)> onLink)
{
    onLink_ = std::move(onLink);
    rebuild();
}

void NoticeRichText::rebuild()
{
    // Indexes restart at 0 with the new document, so the old handlers and a press remembered from
    // them must go first.
    handlers_.clear();
    pressedLink_ = -1;
    // The handlers call through this widget, so one left in a copied closure does nothing
    // once the widget is gone.
    auto forward = [this](const QString &url) {
        if (onLink_)
            onLink_(url);
    };
    QTextDocument *old = document_;
    document_ = noticeRichTextSpan(html_, style_, linkColour_, forward, handlers_).release();
    document_->setParent(this);
    // The editor must move to the new document before the old one is deleted, or it would point to
    // freed memory. setDocument() doesn't delete the old one itself.
    setDocument(document_);
    delete old;
    fitHeight();
}

int NoticeRichText::linkIndexAt(const QPoint &viewportPos) const
{
    if (anchorAt(viewportPos).isEmpty())
        return -1;
    // The character under the point: anchorAt found one there, so cursorForPosition lands
    // beside it; the format is that of the character before the cursor, so try both sides.
    const QTextCursor near = cursorForPosition(viewportPos);
    // For a link on characters 0 to 3, a point on the left half of character 0 gives cursor 0, and
    // position 1 reads that character. The right half of character 3 gives cursor 4: position 5
    // reads character 4, which is no link, then position 4 reads character 3.
    for (int position : {near.position() + 1, near.position()}) {
        if (position < 1 || position >= document_->characterCount())
            continue;
        QTextCursor probe(document_);
        probe.setPosition(position);
        const QTextCharFormat format = probe.charFormat();
        if (!format.isAnchor() || !format.hasProperty(kNoticeLinkHandlerProperty))
            continue;
        const int index = format.intProperty(kNoticeLinkHandlerProperty);
        if (index >= 0 && index < handlers_.size())
            return index;
    }
    return -1;
}

void NoticeRichText::mousePressEvent(QMouseEvent *event)
{
    // Remembers where the press began; -1 for another button or plain text, so the release does
    // nothing.
    pressedLink_ = event->button() == Qt::LeftButton ? linkIndexAt(event->position().toPoint()) : -1;
    QTextEdit::mousePressEvent(event);
}

void NoticeRichText::mouseMoveEvent(QMouseEvent *event)
{
    const bool overLink = linkIndexAt(event->position().toPoint()) >= 0;
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void NoticeRichText::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and reset up front, so no path leaves an old press behind. The base class then runs
    // before the test below, so that the selection is up to date.
    const int pressed = pressedLink_;
    pressedLink_ = -1;
    QTextEdit::mouseReleaseEvent(event);
    // A tap, not the end of a selection drag: pressed and released on the same link.
    if (event->button() == Qt::LeftButton && pressed >= 0 && !textCursor().hasSelection()
        && linkIndexAt(event->position().toPoint()) == pressed) {
        // A copy, because the callback may change the notice, and rebuild() would then clear
        // handlers_ while the function is still running.
        const std::function<void()> handler = handlers_.at(pressed);
        handler();
    }
}

void NoticeRichText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
}

int NoticeRichText::heightForWidth(int width) const
{
    const auto margins = contentsMargins();
    // Measures on a clone, so a layout that tries out several widths doesn't reflow the document
    // on screen.
    std::unique_ptr<QTextDocument> probe(document_->clone());
    probe->setTextWidth(std::max(1, width - margins.left() - margins.right()));
    return int(std::ceil(probe->size().height())) + margins.top() + margins.bottom();
}

QSize NoticeRichText::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

void NoticeRichText::fitHeight()
{
    const auto margins = contentsMargins();
    // At least 1, because QTextDocument takes a negative width as no width set and would stop
    // wrapping.
    document_->setTextWidth(std::max(1, viewport()->width()));
    const int height = int(std::ceil(document_->size().height())) + margins.top() + margins.bottom();
    // setFixedHeight() leads to another resizeEvent() and so back here; the comparison ends that
    // round once the height fits.
    if (height != this->height())
        setFixedHeight(height);
}

} // namespace orvane

#include "moc_notice_rich_text.cpp"
