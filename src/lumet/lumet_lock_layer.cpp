/*
 * Builds, fills and places the lock card over a scrim. The constructor creates the parts once;
 * setTheme() and present() then change fonts, colours, texts and visibility, and both end in
 * layOutCard(). place() computes the card's rectangle and the height of the notes, and
 * layOutCard() turns them into a geometry for each shown part, from top to bottom. Both skip
 * hidden parts, so visibility has to be set before the layout runs.
 */
#include "lumet/lumet_lock_layer.h"

#include "lumet/lumet_button.h"
#include "lumet/lumet_label.h"
#include "lumet/lumet_prompt_rules.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace orvane {
namespace {

// The card: a rounded surface; the layer places what it holds.
class LumetLockCard final : public QWidget
{
public:
    explicit LumetLockCard(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("lumet.lock")); }
    void setLook(const QColor &surface, double radius)
    {
        surface_ = surface;
        radius_ = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(shape, surface_);
    }

private:
    QColor surface_;
    double radius_ = 12;
};

// The shortest a notes block gets when the window is low: a few lines stay readable.
constexpr int kLockNotesMinHeight = 48;

} // namespace

LumetLockLayer::LumetLockLayer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lumet.scrim"));
    setFocusPolicy(Qt::StrongFocus);
    card_ = new LumetLockCard(this);
    title_ = lumetLabel({}, {}, card_);
    body_ = lumetLabel({}, {}, card_);
    size_ = lumetLabel({}, {}, card_);
    notesHeading_ = lumetLabel({}, {}, card_);
    notesScroll_ = new QScrollArea(card_);
    notesScroll_->setFrameShape(QFrame::NoFrame);
    notesScroll_->setWidgetResizable(true);
    notesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notesScroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    notes_ = lumetLabel({}, {});
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notesScroll_->setWidget(notes_);
    // Has to follow setWidget(), which switches the fill on; with it the notes would cover the
    // card's surface.
    notes_->setAutoFillBackground(false);
    installNote_ = lumetLabel({}, {}, card_);
    failure_ = lumetLabel({}, {}, card_);
    primary_ = new LumetButton(QString(), true, card_);
    primary_->setObjectName(QStringLiteral("lumet.primary"));
    // onPrimary_ is read at the click, not here, so it can be set or replaced later; while it is
    // empty a click does nothing.
    QObject::connect(primary_, &QAbstractButton::clicked, this, [this] {
        if (onPrimary_)
            onPrimary_();
    });
    // Focus given to the layer goes on to the button, so the overlay can focus the layer without
    // knowing its parts.
    setFocusProxy(primary_);
}

void LumetLockLayer::setTheme(const LumetTheme &theme)
{
    theme_ = theme;
    restyle();
    update();
}

void LumetLockLayer::restyle()
{
    // card_ is held as a plain QWidget because its class is local to this source. The cast is
    // valid as long as the constructor makes it a LumetLockCard.
    static_cast<LumetLockCard *>(card_)->setLook(theme_.surface, theme_.cornerRadius);
    lumetRestyle(title_, theme_.font(theme_.titleSize, QFont::DemiBold), theme_.text);
    lumetRestyle(body_, theme_.font(theme_.bodySize), theme_.text);
    lumetRestyle(size_, theme_.font(theme_.captionSize), theme_.muted);
    lumetRestyle(notesHeading_, theme_.font(theme_.bodySize, QFont::DemiBold), theme_.text);
    lumetRestyle(notes_, theme_.font(theme_.bodySize), theme_.text);
    lumetRestyle(installNote_, theme_.font(theme_.captionSize), theme_.muted);
    lumetRestyle(failure_, theme_.font(theme_.captionSize), theme_.danger);
    primary_->setTheme(theme_);
    // New fonts change the labels' heights, so the card is measured again.
    layOutCard();
}

// While the version is unknown, only the title, the button and, after a failure, the failure line
// are shown; the other parts also need a version.
void LumetLockLayer::present(const LumetLockContent &content)
{
    const LumetViewState &state = content.state;
    const LumetCopy &copy = content.copy;
    const bool known = state.version.has_value();
    title_->setText(lumetLockTitle(state, copy));
    body_->setText(copy.requiredBody);
    body_->setVisible(known);
    // An absent size counts as 0, and a size of 0 or less hides the line instead of showing "0 B".
    const qint64 bytes = state.size.value_or(0);
    size_->setText(bytes > 0 ? copy.sizeFor(bytes) : QString());
    size_->setVisible(known && bytes > 0);
    notesHeading_->setText(copy.notesHeading);
    notes_->setText(state.notes);
    notesHeading_->setVisible(known && !state.notes.isEmpty());
    notesScroll_->setVisible(known && !state.notes.isEmpty());
    installNote_->setText(copy.installNote);
    installNote_->setVisible(known && !copy.installNote.isEmpty());
    failure_->setText(copy.failureLine);
    failure_->setVisible(content.failed);
    primary_->setLabel(lumetLockPrimaryLabel(state, copy));
    primary_->setEnabled(!content.busy);
    layOutCard();
}

// Adds up the shown parts and gives the notes what is left. Example with a gap of 8 in a 1000 x
// 400 layer: the card is 420 wide, inner is 372 and maxHeight 352. With a title of 24, a body of
// 40 and a heading of 20, fixed is 48 + 84 + 40 = 172. The notes make five parts, so four gaps
// take 32 and room is 148. Notes of 300 get 148 and scroll, and the card is 352 high at (290, 24).
LumetLockLayer::Placement LumetLockLayer::place() const
{
    const int width = qMax(0, qMin(kCardMaxWidth, this->width() - 2 * kMargin));
    const int inner = qMax(0, width - 2 * kPadding);
    const int maxHeight = qMax(0, height() - 2 * kMargin);
    int fixed = 2 * kPadding;
    int shown = 0;
    for (QWidget *part : std::initializer_list<QWidget *>{title_, body_, size_, notesHeading_, installNote_, failure_}) {
        // isVisibleTo() asks whether the part would show if the card did. isVisible() would be
        // false for each part while the layer is still hidden, which is when the overlay first
        // presents content.
        if (part->isVisibleTo(card_)) {
            fixed += static_cast<QLabel *>(part)->heightForWidth(inner);
            ++shown;
        }
    }
    fixed += LumetButton::kHeight;
    ++shown;
    int notes = 0;
    if (notesScroll_->isVisibleTo(card_)) {
        ++shown;
        const int natural = notes_->heightForWidth(inner);
        // In a low window room can be small or even negative. The outer qMax then still grants the
        // notes 48, or their natural height if that is less.
        const int room = maxHeight - fixed - (shown - 1) * theme_.gap;
        notes = qMax(qMin(natural, kLockNotesMinHeight), qMin(natural, room));
    }
    const int cardHeight = qMin(maxHeight, fixed + notes + (shown - 1) * theme_.gap);
    const QRect card((this->width() - width) / 2, (height() - cardHeight) / 2, width, cardHeight);
    return {card, notes};
}

QRect LumetLockLayer::cardRect() const { return place().card; }

// Walks the parts in the order they appear on the card. Heights and gaps have to match those
// place() adds up, so a new part belongs in both methods.
void LumetLockLayer::layOutCard()
{
    const Placement placement = place();
    card_->setGeometry(placement.card);
    const int inner = qMax(0, placement.card.width() - 2 * kPadding);
    int y = kPadding;
    const auto put = [&](QWidget *part, int h) {
        // A hidden part takes neither height nor gap, just as in place().
        if (!part->isVisibleTo(card_))
            return;
        part->setGeometry(kPadding, y, inner, h);
        y += h + theme_.gap;
    };
    put(title_, title_->heightForWidth(inner));
    put(body_, body_->heightForWidth(inner));
    put(size_, size_->heightForWidth(inner));
    put(notesHeading_, notesHeading_->heightForWidth(inner));
    put(notesScroll_, placement.notesHeight);
    put(installNote_, installNote_->heightForWidth(inner));
    put(failure_, failure_->heightForWidth(inner));
    put(primary_, LumetButton::kHeight);
}

void LumetLockLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme_.scrim);
}

void LumetLockLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutCard();
}

void LumetLockLayer::mousePressEvent(QMouseEvent *event)
{
    // The barrier keeps every press from the application below and never closes.
    event->accept();
}

} // namespace orvane
