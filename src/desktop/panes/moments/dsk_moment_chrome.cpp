/*
 * Builds the small widgets and helpers the moments screens share: text labels, the title bar, text
 * buttons, the loading and notice bodies, the delete question and the toast. Text is sized through
 * dskMomentFont in pixels, and the colours taken from a SkinPalette are copied into the widgets
 * built here. The delete question is the one asynchronous path: a builder fills the sheet, its
 * buttons pop a true or false value, and dskMomentConfirmed turns that value into the bool the
 * caller awaits.
 */
#include "desktop/panes/moments/dsk_moment_chrome.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Works on a copy of the base font, so family and style stay those of the widget. Without semibold
// the base weight is kept, not reset to normal.
QFont dskMomentFont(const QFont &base, int pixelSize, bool semibold)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// A painted grey block of the skeleton.
class DskMomentBlock final : public QWidget
{
public:
    explicit DskMomentBlock(QColor colour) : colour_(colour) { setFixedHeight(88); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QColor colour_;
};

// Takes the task by value so that this coroutine's frame owns it during the wait. An invalid
// variant, one that carries no answer, counts as no.
QCoro::Task<bool> dskMomentConfirmed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    co_return result.isValid() && result.toBool();
}

} // namespace

QLabel *dskMomentLabel(const QString &text, const QString &key, int pixelSize, const QColor &colour, bool semibold,
                       QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel otherwise guesses the format from the text, and a name like "<b>x</b>" would show as
    // a bold x.
    label->setTextFormat(Qt::PlainText);
    if (!key.isEmpty())
        label->setObjectName(key);
    label->setFont(dskMomentFont(label->font(), pixelSize, semibold));
    // Only the WindowText role changes, the one QLabel draws its text in; the other roles stay as
    // they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

DskMomentElided::DskMomentElided(const QString &text, int pixelSize, QColor colour, bool semibold, QWidget *parent)
    : QWidget(parent), text_(text), colour_(colour)
{
    // The font has to be set first, because the fixed height below is measured from it.
    setFont(dskMomentFont(font(), pixelSize, semibold));
    // Ignored lets a layout make the widget narrower or wider than its hint, so a long text cannot
    // push its neighbours away.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(font()).height() + 2);
    setAccessibleName(text);
}

QSize DskMomentElided::sizeHint() const
{
    return QSize(QFontMetrics(font()).horizontalAdvance(text_) + 2, QFontMetrics(font()).height() + 2);
}

QSize DskMomentElided::minimumSizeHint() const
{
    return QSize(12, sizeHint().height());
}

void DskMomentElided::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(colour_);
    // Cut anew on each paint for the current width, so a resize needs no extra state and text_
    // keeps the full text.
    const QString shown = QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

DskMomentNamedLine::DskMomentNamedLine(const QString &name, QColor nameColour, const QString &text,
                                       QColor textColour, int pixelSize, bool semiboldName, QWidget *parent)
    : QWidget(parent), document_(std::make_unique<QTextDocument>())
{
    QFont font = dskMomentFont(this->font(), pixelSize, false);
    document_->setDefaultFont(font);
    // Without the document's default margin the text starts flush at the edge and the height is
    // that of the lines alone.
    document_->setDocumentMargin(0);
    QTextCursor cursor(document_.get());
    QTextCharFormat nameFormat;
    nameFormat.setForeground(nameColour);
    if (semiboldName)
        nameFormat.setFontWeight(QFont::DemiBold);
    QTextCharFormat textFormat;
    textFormat.setForeground(textColour);
    // insertText takes the texts as they are: nothing in them is read as markup.
    cursor.insertText(name, nameFormat);
    // Follows the name directly with no separator, so a colon or space between the two must
    // already be in one of the strings.
    cursor.insertText(text, textFormat);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(name + text);
}

// Defined here because the header only forward-declares QTextDocument, and unique_ptr needs the
// complete type to delete it.
DskMomentNamedLine::~DskMomentNamedLine() = default;

QString DskMomentNamedLine::plainText() const
{
    return document_->toPlainText();
}

int DskMomentNamedLine::heightForWidth(int width) const
{
    // The method is const, yet it lays out the shared document again. The lower bound of 1 matters
    // because a negative text width turns wrapping off.
    document_->setTextWidth(std::max(1, width));
    // Rounded up, so 33.2 becomes 34 and the last line is not cut.
    return int(std::ceil(document_->size().height()));
}

QSize DskMomentNamedLine::sizeHint() const
{
    return QSize(240, heightForWidth(240));
}

QSize DskMomentNamedLine::minimumSizeHint() const
{
    return QSize(40, QFontMetrics(document_->defaultFont()).height());
}

void DskMomentNamedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Set again before drawing, since the last heightForWidth call may have left the document
    // wrapped for another width.
    document_->setTextWidth(width());
    document_->drawContents(&painter, QRectF(rect()));
}

DskMomentBar::DskMomentBar(const SkinPalette &palette, const QString &title, QWidget *leading, QWidget *parent)
    : QWidget(parent), background_(palette.barBg), divider_(palette.divider), row_(new QHBoxLayout(this))
{
    setFixedHeight(kHeight);
    // The bottom margin of 1 keeps the controls off the divider, which leaves them 47 of the 48
    // pixels. With a leading control the left margin shrinks from 16 to 6.
    row_->setContentsMargins(leading ? 6 : 16, 0, 12, 1);
    row_->setSpacing(6);
    if (leading)
        row_->addWidget(leading);
    auto *label = new DskMomentElided(title, 15, palette.textPrimary, true);
    label->setObjectName(QStringLiteral("dsk-moments-title"));
    // The stretch gives the title all spare width, which pushes the trailing controls to the right
    // edge.
    row_->addWidget(label, 1);
}

void DskMomentBar::addTrailing(QWidget *control)
{
    // Controls line up left to right in the order of the calls.
    row_->addWidget(control);
}

void DskMomentBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider_);
}

QWidget *dskMomentHeadButton(const SkinPalette &palette, const QString &key, const QString &label,
                             std::function<void()> action, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(dskMomentFont(button->font(), 14, false));
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, palette.accentText);
    // Must follow the call above, which sets the role for all colour groups and would otherwise
    // overwrite the disabled colour.
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, palette.textHint);
    button->setPalette(colours);
    button->setEnabled(bool(action));
    // An empty std::function throws when called, so it is never connected. The button is also the
    // context object, so the closure goes when the button goes.
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

QWidget *dskMomentSkeleton(const SkinPalette &palette)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("dsk-moments-loading"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    for (int i = 0; i < 4; ++i)
        column->addWidget(new DskMomentBlock(palette.neutralFill));
    // Takes the spare height, so the blocks stay at the top at their fixed 88 pixels.
    column->addStretch();
    return list;
}

// The equal stretches above and below centre the content. The layout makes it a child of the
// returned page, which has no parent until the caller places it.
QWidget *dskMomentNotice(const SkinPalette &, QWidget *content)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QCoro::Task<bool> dskMomentConfirm(QWidget *anchor, QString confirmKey, QString dialogKey, QString message,
                                   const SkinPalette &palette, QString title)
{
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    const OvixTheme theme = palette.isDark() ? ovixDarkTheme() : ovixSnowTheme();
    // Captures by value, so nothing refers back to this call's parameters if the builder runs
    // after it has returned.
    TwinShower::Builder builder = [theme, confirmKey, dialogKey, message, title](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = title;
        route.setObjectName(dialogKey);
        const SkinPalette &colours = theme.colours();
        QLabel *text = dskMomentLabel(message, QString(), 14, colours.textSecondary);
        text->setWordWrap(true);
        spec.content = text;
        // The buttons hold a guarded pointer, so a press after the route has been destroyed does
        // nothing.
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(false));
        });
        OvixButtonLook danger{OvixButtonVariant::text};
        danger.foreground = QColor::fromRgba(kDskMomentRed);
        auto *confirm = new OvixButton(theme, QStringLiteral("删除"), danger);
        confirm->setKey(confirmKey);
        confirm->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(true));
        });
        spec.actions = {cancel, confirm};
        spec.shape = TwinShowerRadii{8, 8, 8, 8};
        return spec;
    };
    return dskMomentConfirmed(TwinShower::show(anchor, theme, std::move(builder)));
}

void dskMomentToast(QWidget *from, const QString &text)
{
    if (!from || !from->window())
        return;
    // Takes the theme from the widget's own window colour, so callers need no palette. Lightness
    // runs from 0 to 255: a grey of 30 picks the dark theme, one of 240 the light one.
    showOvixToast(from, text, from->palette().color(QPalette::Window).lightness() < 128 ? ovixDarkTheme()
                                                                                          : ovixSnowTheme());
}

void dskMomentFill(QWidget *widget, const QColor &colour)
{
    // A plain child widget paints no background of its own; this makes Qt fill it with the Window
    // role set below.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

} // namespace orvane
