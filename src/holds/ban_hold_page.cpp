/*
 * Builds the ban page inside the common scaffold and keeps it in step with its controller. The
 * button hands the note to submit(), the controller emits changed(), and render() rewrites
 * visibility, texts and the button's action from the controller's state. The note's height follows
 * a separate path, from a document change to fitNote().
 */
#include "holds/ban_hold_page.h"

#include "holds/hold_icon.h"
#include "ui/kit/ovix_button.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {
namespace {

// The last value refuses back navigation, which the scaffold passes on through backAllowed().
HoldFrame banHoldFrame(const AccessHold &hold)
{
    return {QStringLiteral("banHoldPage"), OvixColors::danger(), HoldGlyph::kBan, QStringLiteral("账号已被封禁"),
            QStringLiteral("banHoldTitle"), QStringLiteral("这是永久封禁，须管理员解封。无法跳过本页。"),
            QStringLiteral("banHoldHint"), hold.message, false};
}

// The input look of the theme around a frameless text field.
class BanNoteFrame : public QWidget
{
public:
    BanNoteFrame(const OvixInputTheme &input, QWidget *parent) : QWidget(parent), input_(input) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(input_.border, 1));
        painter.setBrush(input_.fill);
        // The half-pixel inset puts the 1-pixel pen on pixel centres: the stroke covers 0 to 1 at
        // the left edge, so it stays sharp and is not clipped by the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), input_.radius, input_.radius);
    }

private:
    OvixInputTheme input_;
};

} // namespace

// The base class is built first, so banHoldFrame() reads the hold before std::move hands it to the
// controller. The page is the controller's parent and takes it along when destroyed.
BanHoldPage::BanHoldPage(const OvixTheme &theme, AccessHold hold, BanAppealCall appeal, QWidget *parent)
    : HoldScaffold(theme, banHoldFrame(hold), parent),
      controller_(new BanHoldController(std::move(hold), std::move(appeal), this))
{
    const SkinPalette &colours = theme.colours();
    auto *area = new QWidget;
    auto *areaRows = new QVBoxLayout(area);
    areaRows->setContentsMargins(0, 0, 0, 0);

    form_ = new QWidget(area);
    auto *rows = new QVBoxLayout(form_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto *frame = new BanNoteFrame(theme.input, form_);
    auto *frameRows = new QVBoxLayout(frame);
    frameRows->setContentsMargins(8, 6, 8, 6);
    note_ = new QPlainTextEdit(frame);
    note_->setObjectName(QStringLiteral("banHoldAppealNote"));
    note_->setAccessibleName(QStringLiteral("申诉说明"));
    note_->setPlaceholderText(QStringLiteral("说明你认为误封的理由"));
    note_->setFrameShape(QFrame::NoFrame);
    note_->setFont(theme.font(OvixTextRole::bodyMedium));
    note_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette notePalette = note_->palette();
    // A transparent base and an unfilled viewport let the fill painted by BanNoteFrame show behind
    // the text.
    notePalette.setColor(QPalette::Base, Qt::transparent);
    notePalette.setColor(QPalette::Text, colours.textPrimary);
    notePalette.setColor(QPalette::PlaceholderText, colours.textHint);
    note_->setPalette(notePalette);
    note_->viewport()->setAutoFillBackground(false);
    frameRows->addWidget(note_);
    rows->addWidget(frame);

    error_ = holdLabel(QString(), theme.font(OvixTextRole::bodySmall), OvixColors::danger(),
                       QStringLiteral("banHoldAppealError"), form_);
    rows->addWidget(error_);
    OvixButtonLook look;
    look.expand = true;
    button_ = new OvixButton(theme, QStringLiteral("申诉"), look, defaultMotionGate(), form_);
    button_->setKey(QStringLiteral("banHoldAppealButton"));
    rows->addWidget(button_);
    areaRows->addWidget(form_);

    done_ = holdLabel(QString(), theme.font(OvixTextRole::bodyMedium), colours.textSecondary,
                      QStringLiteral("banHoldAppealDone"), area);
    areaRows->addWidget(done_);
    // The area was created without a parent; from here the scaffold's column owns it.
    setActionArea(area);

    connect(note_->document(), &QTextDocument::contentsChanged, this, [this] { fitNote(); });
    connect(controller_, &BanHoldController::changed, this, [this] { render(); });
    // Neither signal has fired yet, so both run once by hand: one sets the starting height, the
    // other hides the empty error and done labels.
    fitNote();
    render();
}

void BanHoldPage::fitNote()
{
    // Two to four lines: grows with the note, scrolls beyond.
    const double lines = note_->document()->documentLayout()->documentSize().height();
    // QPlainTextEdit's document layout reports its height in lines, not pixels, so it can be
    // clamped directly: 1 line shows 2, 3 shows 3 and 9 shows 4.
    const int shown = qBound(kNoteMinLines, int(std::ceil(lines)), kNoteMaxLines);
    // The document margin lies above and below the text, hence twice. With 20-pixel lines and
    // margins of 8 in total, two lines need 48 pixels.
    const int margins = note_->contentsMargins().top() + note_->contentsMargins().bottom()
        + 2 * int(note_->document()->documentMargin());
    note_->setFixedHeight(shown * note_->fontMetrics().lineSpacing() + margins);
}

void BanHoldPage::render()
{
    const BanHoldController &c = *controller_;
    const bool accepted = c.appealId().has_value();
    form_->setVisible(!accepted);
    done_->setVisible(accepted);
    done_->setText(accepted ? c.doneText() : QString());
    error_->setVisible(c.error().has_value());
    error_->setText(c.error().value_or(QString()));
    // The button has no action while a submit runs or after acceptance, cases submit() refuses as
    // well. After a failure the action returns and the note is still in the field for another try.
    // The returned task can be dropped because QCoro tasks start at once and run on without their
    // handle; the outcome arrives through changed().
    if (c.submitting() || accepted)
        button_->setAction({});
    else
        button_->setAction([this] { controller_->submit(note_->toPlainText()); });
}

} // namespace orvane
