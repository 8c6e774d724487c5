/*
 * Shows a notice's title and text as one run of wrapped text, limited to a number of lines and
 * ended with an ellipsis when it does not fit. layOut does the work for a given width, and the
 * height, the line count, the elision test and the painting all come from it. Nothing is cached:
 * each of these calls lays the text out again, so they agree as long as they are given the same
 * width.
 */
#include "notices/banner/notice_banner_text.h"

#include "ui/theme/ovix_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace orvane {
namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Line breaks of the notice stay line breaks; QTextLayout only breaks at the separator.
QString bannerLineBreaks(QString text)
{
    // The pair goes first: replaced one by one, its two characters would give two line breaks, and
    // "a\r\nb" would gain an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

} // namespace

// The result of one layOut call. It owns its layouts, so it can be moved but not copied.
struct NoticeBannerText::Lines
{
    // The lines shown whole; when cut, the last of them is drawn from `tail` instead.
    std::unique_ptr<QTextLayout> body;
    // Counts the cut line too.
    int bodyLines = 0;
    std::unique_ptr<QTextLayout> tail; // the last line, cut to leave room for the ellipsis
    qreal tailY = 0;
    bool cutInTitle = false; // the ellipsis takes the look of the part it cuts
    qreal height = 0;
    bool elided = false;
};

NoticeBannerText::NoticeBannerText(const QString &title, const QString &text, const OvixTheme &theme, QWidget *parent)
    : QWidget(parent), full_(bannerLineBreaks(title) + QStringLiteral("  ") + bannerLineBreaks(text)),
      titleLength_(int(title.size())), font_(theme.font(OvixTextRole::bodyMedium)),
      titleColour_(theme.colours().accentText), textColour_(theme.colours().textPrimary)
{
    titleFont_ = font_;
    titleFont_.setWeight(QFont::DemiBold);
    // The accessible name takes both strings in full, so nothing is lost there when the painted
    // text is cut.
    setAccessibleName(title + QStringLiteral(" ") + text);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Clicks belong to the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

NoticeBannerText::~NoticeBannerText() = default;

NoticeBannerText::Lines NoticeBannerText::layOut(int width) const
{
    // A width of zero or less is laid out as 1.
    const qreal lineWidth = std::max(1, width);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    // Formats for the part of the text from `start` on, with positions counted from there. With a
    // title of 5 in 20 characters, start 3 gives the title 0 to 2 and the text the 15 after it;
    // start 8 gives only the text look, for 12 characters.
    auto formatsFrom = [this](int start) {
        QList<QTextLayout::FormatRange> formats;
        QTextCharFormat title;
        title.setFont(titleFont_);
        title.setForeground(titleColour_);
        QTextCharFormat text;
        text.setFont(font_);
        text.setForeground(textColour_);
        if (start < titleLength_)
            formats.append({0, titleLength_ - start, title});
        const int textStart = std::max(0, titleLength_ - start);
        formats.append({textStart, int(full_.size()) - start - textStart, text});
        return formats;
    };

    Lines lines;
    lines.body = std::make_unique<QTextLayout>(full_, font_);
    lines.body->setTextOption(option);
    lines.body->setFormats(formatsFrom(0));
    lines.body->beginLayout();
    qreal y = 0;
    int end = 0;
    // Ends at the line limit or when the text is used up; `end` is then the first character
    // without a line, and anything from there on means the notice is cut.
    while (lines.bodyLines < kMaxLines) {
        QTextLine line = lines.body->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        end = line.textStart() + line.textLength();
        ++lines.bodyLines;
    }
    lines.body->endLayout();
    lines.height = y;
    lines.elided = end < full_.size();
    if (!lines.elided)
        return lines;

    // The last line again on its own, as much as fits before the ellipsis.
    const QTextLine last = lines.body->lineAt(lines.bodyLines - 1);
    const int start = last.textStart();
    lines.tailY = last.y();
    lines.cutInTitle = start < titleLength_;
    const QFont &cutFont = lines.cutInTitle ? titleFont_ : font_;
    // Room is kept for the ellipsis in the font it is drawn with: a width of 200 and an ellipsis
    // of 12 leave 188.
    const qreal room = std::max<qreal>(1, lineWidth - QFontMetricsF(cutFont).horizontalAdvance(kEllipsis));
    lines.tail = std::make_unique<QTextLayout>(full_.mid(start), font_);
    QTextOption tailOption;
    // Breaking at any character fills the room up to the ellipsis; breaking at words could leave a
    // gap before it.
    tailOption.setWrapMode(QTextOption::WrapAnywhere);
    lines.tail->setTextOption(tailOption);
    lines.tail->setFormats(formatsFrom(start));
    lines.tail->beginLayout();
    QTextLine cut = lines.tail->createLine();
    cut.setLineWidth(room);
    // Placed where the body's last line was, so painting needs no offset of its own.
    cut.setPosition(QPointF(0, lines.tailY));
    lines.tail->endLayout();
    return lines;
}

bool NoticeBannerText::elidedAt(int width) const
{
    return layOut(width).elided;
}

int NoticeBannerText::lineCountAt(int width) const
{
    return layOut(width).bodyLines;
}

int NoticeBannerText::heightForWidth(int width) const
{
    // Rounded up so the last line is not clipped: 53.2 becomes 54.
    return int(std::ceil(layOut(width).height));
}

QSize NoticeBannerText::sizeHint() const
{
    return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

QSize NoticeBannerText::minimumSizeHint() const
{
    return {QFontMetrics(font_).horizontalAdvance(QStringLiteral("公告")) * 2, QFontMetrics(font_).height()};
}

void NoticeBannerText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const Lines lines = layOut(width());
    // The body's last line is left out when cut, since the tail replaces it: of 3 lines, only the
    // first 2 are drawn from the body.
    const int whole = lines.elided ? lines.bodyLines - 1 : lines.bodyLines;
    for (int i = 0; i < whole; ++i)
        lines.body->lineAt(i).draw(&painter, QPointF(0, 0));
    if (!lines.tail)
        return;
    const QTextLine cut = lines.tail->lineAt(0);
    cut.draw(&painter, QPointF(0, 0));
    painter.setFont(lines.cutInTitle ? titleFont_ : font_);
    painter.setPen(lines.cutInTitle ? titleColour_ : textColour_);
    // The point given to drawText lies on the baseline, hence the ascent: a tail at 40 with an
    // ascent of 15 puts it at 55. The natural width sets the ellipsis right after the text, not at
    // the widget's edge.
    painter.drawText(QPointF(cut.naturalTextWidth(), lines.tailY + cut.ascent()), kEllipsis);
}

} // namespace orvane
