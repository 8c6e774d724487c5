/*
 * Builds a chat input box and keeps its tools, counter, send button and draft strip in step with
 * three sources: the field's text, the inputs handed over by the host, and the clock. Host data
 * enters through setInputs, which stores it and then refreshes everything that reads it. Typing
 * and input method events pass through eventFilter and the field's signals, end in refreshDerived
 * and are announced by inputChanged. Actions leave through callbacks in the inputs, so this class
 * never clears the text or edits the draft itself.
 */
#include "chat/composer/win_chat_composer.h"

#include "chat/composer/dsk_composer_parts.h"
#include "chat/composer/dsk_composer_rules.h"
#include "chat/composer/dsk_composer_text.h"
#include "chat/composer/win_send_keys.h"
#include "ui/theme/app_colors.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace orvane {

// The round send button: mint while there is something to send, neutral and inert otherwise.
class WinMintSendButton final : public QAbstractButton
{
public:
    // Takes no focus, so a click on it leaves the caret and any composition in the field. The
    // palette is held by reference and must outlive the button.
    WinMintSendButton(const SkinPalette &palette, QWidget *parent) : QAbstractButton(parent), palette_(palette)
    {
        setObjectName(QStringLiteral("chatComposerSend"));
        setToolTip(QStringLiteral("发送"));
        setAccessibleName(QStringLiteral("发送"));
        setFixedSize(40, 40);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? palette_.accent : palette_.neutralFill);
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        // A paper plane pointing right.
        const QPointF c = QRectF(rect()).center();
        // Offsets are from the centre: tail corners at x -8, nose at x 9, and the point at x -5
        // cuts the notch into the tail.
        QPainterPath plane;
        plane.moveTo(c + QPointF(-8, -7));
        plane.lineTo(c + QPointF(9, 0));
        plane.lineTo(c + QPointF(-8, 7));
        plane.lineTo(c + QPointF(-5, 0));
        plane.closeSubpath();
        painter.setBrush(isEnabled() ? palette_.onAccent : palette_.textHint);
        painter.drawPath(plane);
    }

private:
    const SkinPalette &palette_;
};

namespace {

// The draft items are shared with the current composer; this one names them its own way.
void rekey(QWidget *root, const QString &from, const QString &to)
{
    // findChild searches the descendants and not the root itself; when nothing has the name,
    // nothing is renamed.
    if (QWidget *found = root->findChild<QWidget *>(from))
        found->setObjectName(to);
}

} // namespace

// The palette, clock and timer source are kept by reference and must outlive the composer.
// stripBody_ starts without a parent because the scroll area takes ownership of it in setWidget.
WinChatComposer::WinChatComposer(const SkinPalette &palette, Clock &clock, TimerSource &timers, QWidget *parent)
    : QWidget(parent), palette_(palette), clock_(clock), timers_(timers), strip_(new QScrollArea(this)),
      stripBody_(new QWidget), stripRow_(new QHBoxLayout(stripBody_)), field_(new QPlainTextEdit(this)),
      emojiTool_(new DskComposerTool(DskComposerGlyph::emoji, palette, this)),
      imageTool_(new DskComposerTool(DskComposerGlyph::image, palette, this)), counter_(new QLabel(this)),
      hint_(new QWidget(this)), hintRow_(new QHBoxLayout(hint_)), send_(new WinMintSendButton(palette, this)),
      fallback_(composerThumbFallback(palette))
{
    setObjectName(kKey);
    setAutoFillBackground(true);
    // The parameter hides QWidget::palette(), hence the explicit this.
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette_.surface);
    colours.setColor(QPalette::Base, palette_.surface);
    colours.setColor(QPalette::Text, palette_.textPrimary);
    colours.setColor(QPalette::PlaceholderText, palette_.textHint);
    setPalette(colours);

    strip_->setObjectName(QStringLiteral("winComposerThumbs"));
    strip_->setFixedHeight(76);
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setWidget(stripBody_);
    strip_->setWidgetResizable(true);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setFocusPolicy(Qt::NoFocus);
    stripRow_->setContentsMargins(0, 4, 0, 4);
    stripRow_->setSpacing(8);
    strip_->hide();

    field_->setObjectName(QStringLiteral("chatComposerField"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field_->setAcceptDrops(false);
    field_->setTabChangesFocus(true);
    QFont fieldFont = field_->font();
    fieldFont.setPixelSize(14);
    field_->setFont(fieldFont);
    // Keys and input method events reach the field, mouse presses its viewport, so both need the
    // filter.
    field_->installEventFilter(this);
    field_->viewport()->installEventFilter(this);
    // The counter, button and height are updated before the signal, so a listener reads the new
    // state.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        refreshDerived();
        fitFieldHeight();
        Q_EMIT inputChanged();
    });
    connect(field_, &QPlainTextEdit::cursorPositionChanged, this, [this] { Q_EMIT inputChanged(); });
    // A change of width can rewrap the text without changing it, and textChanged would not report
    // that.
    connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitFieldHeight(); });

    emojiTool_->setObjectName(kEmojiKey);
    emojiTool_->setToolTip(QStringLiteral("表情"));
    emojiTool_->setCheckable(true);
    imageTool_->setObjectName(QStringLiteral("winComposerImage"));
    imageTool_->setToolTip(QStringLiteral("图片"));
    connect(emojiTool_, &QAbstractButton::clicked, this, [this] {
        // A checkable button has already flipped itself when clicked fires. This puts it back to
        // the host's state: with the panel closed, the click checks it, this unchecks it, and it
        // stays so until setInputs brings emojiOpen as true.
        emojiTool_->setChecked(inputs_.emojiOpen);
        // The callback is copied first, since it may lead to setInputs, which replaces the stored
        // one while it runs.
        if (const auto act = inputs_.onToggleEmoji)
            act();
    });
    connect(imageTool_, &QAbstractButton::clicked, this, [this] {
        if (const auto act = inputs_.onPickImages)
            act();
    });
    // Asked again at the click, because the answer depends on the clock and the enabled state
    // dates from the last refresh.
    connect(send_, &QAbstractButton::clicked, this, [this] {
        if (canSend())
            send();
    });

    counter_->setObjectName(QStringLiteral("chatComposerCount"));
    QFont smallFont = counter_->font();
    smallFont.setPixelSize(12);
    counter_->setFont(smallFont);
    counter_->hide();

    hint_->setObjectName(QStringLiteral("winComposerHint"));
    hint_->setAccessibleName(composerSendChord() + QStringLiteral(" 发送"));
    hintRow_->setContentsMargins(0, 0, 0, 0);
    hintRow_->setSpacing(6);
    auto *hintLabel = new QLabel(QStringLiteral("发送"), hint_);
    hintLabel->setObjectName(QStringLiteral("winComposerHintLabel"));
    hintLabel->setFont(smallFont);
    QPalette hintColours = hintLabel->palette();
    hintColours.setColor(QPalette::WindowText, palette_.textSecondary);
    hintLabel->setPalette(hintColours);
    hintRow_->addWidget(hintLabel);

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(4);
    tools->addWidget(emojiTool_);
    tools->addWidget(imageTool_);
    tools->addStretch(1);
    tools->addWidget(counter_);
    tools->addSpacing(10);
    tools->addWidget(hint_);
    tools->addSpacing(6);
    tools->addWidget(send_);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    column->addWidget(strip_);
    column->addWidget(field_);
    column->addLayout(tools);

    // The end of the composition grace brings no event of its own, so this timer triggers the
    // refresh. It has to exist before setInputs, whose refresh may start it.
    graceEnd_ = timers_.createTimer([this] { refreshDerived(); });
    setInputs(DskComposerInputs{});
}

WinChatComposer::~WinChatComposer() = default;

// The inputs are stored first because all the refreshes below read them. The text is left alone,
// so a new draft text needs setText as well.
void WinChatComposer::setInputs(DskComposerInputs inputs)
{
    inputs_ = std::move(inputs);
    field_->setReadOnly(inputs_.readOnly);
    field_->setPlaceholderText(inputs_.hintText);
    emojiTool_->setChecked(inputs_.emojiOpen);
    imageTool_->setVisible(imagesOn());
    imageTool_->setEnabled(!inputs_.busy);
    refreshStrip();
    refreshDerived();
    fitFieldHeight();
}

QString WinChatComposer::text() const { return field_->toPlainText(); }

// A caret outside 0 to the text's length goes to the end: for "hello", 5 is accepted, while 6 and
// the default -1 fall back. setPlainText also drops the undo history and fires textChanged before
// the caret is placed.
void WinChatComposer::setText(const QString &text, int caret)
{
    field_->setPlainText(text);
    QTextCursor cursor = field_->textCursor();
    if (caret >= 0 && caret <= text.size())
        cursor.setPosition(caret);
    else
        cursor.movePosition(QTextCursor::End);
    field_->setTextCursor(cursor);
}

int WinChatComposer::caret() const { return field_->textCursor().position(); }

QPair<int, int> WinChatComposer::composingRange() const
{
    return composition_.range(caret());
}

// Images count only while they are enabled, matching what refreshStrip shows, so a hidden image
// can't make an empty draft sendable.
bool WinChatComposer::hasPayload() const
{
    // Draft files stay shown and counted even though this composer cannot pick any.
    return winComposerHasPayload(int(inputs_.files.size()), imagesOn() ? int(inputs_.images.size()) : 0, text());
}

// Can turn false merely by time passing, so a stored result goes stale.
bool WinChatComposer::imeActive() const
{
    return composition_.active(clock_.nowMicros());
}

bool WinChatComposer::canSend() const { return hasPayload() && !imeActive() && !inputs_.busy && !inputs_.sendHeld; }

// Runs before the field handles the event: when a composition change is announced, text() and
// caret() still give the values from before it. Only a key that handleKey consumed is withheld
// from the field.
bool WinChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_) {
        if (event->type() == QEvent::InputMethod) {
            noteComposition(int(static_cast<QInputMethodEvent *>(event)->preeditString().size()));
        } else if (event->type() == QEvent::KeyPress) {
            if (handleKey(static_cast<QKeyEvent *>(event)))
                return true;
        }
    } else if (watched == field_->viewport() && event->type() == QEvent::MouseButtonPress) {
        if (const auto act = inputs_.onFieldTap)
            act();
    }
    return QWidget::eventFilter(watched, event);
}

void WinChatComposer::noteComposition(int preeditLength)
{
    composition_.note(preeditLength, clock_.nowMicros());
    refreshDerived();
    Q_EMIT inputChanged();
}

// Returns true when the key is used up and false when the field should handle it. Auto-repeats
// skip the policy, so holding the send key sends only once.
bool WinChatComposer::handleKey(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return false;
    // The composition state goes in separately instead of through canSend(), so the policy can
    // tell a key pressed while composing from one with nothing to send.
    const WinComposerKeyDecision decision = decideWinComposerKey(
        winComposerKeyPressOf(*event, hasPayload() && !inputs_.busy && !inputs_.sendHeld, imagesOn(), imeActive()));
    switch (decision) {
    case WinComposerKeyDecision::ignore:
        return false;
    case WinComposerKeyDecision::newline:
        // Editing through a text cursor works even on a read-only field, so the check has to be
        // made here.
        if (field_->isReadOnly())
            return false;
        field_->textCursor().insertText(QStringLiteral("\n"));
        field_->ensureCursorVisible();
        return true;
    case WinComposerKeyDecision::send: {
        // Text and guard are taken before the send, as the host's callback may change the text or
        // destroy the composer.
        const QString sent = text();
        QPointer<WinChatComposer> self(this);
        send();
        // Some input paths still put the Enter into the field after a send that kept the text.
        if (self) {
            QTimer::singleShot(0, this, [self, sent] {
                if (self && self->isVisible() && dskKeyboardSendLeftover(sent, self->text()))
                    self->setText(sent);
            });
        }
        return true;
    }
    case WinComposerKeyDecision::swallow:
        return true;
    case WinComposerKeyDecision::pasteImage:
    case WinComposerKeyDecision::selectAll:
    case WinComposerKeyDecision::copy:
    case WinComposerKeyDecision::pasteText:
        return runWinComposerChord(decision, {field_, imagesOn(), inputs_.readClipboardImages,
                                              [this](QList<WinComposerImage> images) { pasteImages(std::move(images)); }});
    }
    return false;
}

// Checks nothing itself; callers decide first whether sending is allowed.
void WinChatComposer::send()
{
    if (const auto act = inputs_.onSend)
        act();
}

// The returned task is dropped, and the coroutine runs on by itself until it ends.
void WinChatComposer::pasteImages(QList<WinComposerImage> images)
{
    pasteNormalized(QPointer<WinChatComposer>(this), std::move(images));
}

// Static, with the guarded pointer held in the coroutine's frame, so a composer destroyed during
// the wait is noticed afterwards. The callback is read after the wait, so the host's latest one
// gets the images; an empty result calls nobody.
QCoro::Task<void> WinChatComposer::pasteNormalized(QPointer<WinChatComposer> self, QList<WinComposerImage> images)
{
    auto normalizing = normalizeComposerClipboard(std::move(images));
    const QList<WinComposerImage> normalized = co_await normalizing;
    if (!self || normalized.isEmpty())
        co_return;
    if (const auto act = self->inputs_.onPasteImages)
        act(normalized);
}

// Recomputes whatever depends on text, inputs and time, without emitting anything. The length is
// in UTF-16 code units, so an emoji outside the basic plane counts as 2.
void WinChatComposer::refreshDerived()
{
    const int length = int(text().size());
    counter_->setVisible(length > 0);
    counter_->setText(dskComposerCounterText(length, inputs_.maxLength));
    QPalette colours = counter_->palette();
    colours.setColor(QPalette::WindowText, dskComposerCounterWarns(length) ? palette_.danger : palette_.textSecondary);
    counter_->setPalette(colours);
    send_->setEnabled(canSend());
    refreshHint();
    // The timer calls this method again; the chain ends once no grace is left.
    if (const std::optional<std::chrono::milliseconds> left = composition_.graceLeft(clock_.nowMicros()))
        graceEnd_->start(*left);
}

void WinChatComposer::refreshHint()
{
    const bool enabled = canSend();
    // Runs on every keystroke, so the keycaps are rebuilt only when sendability flips, or the
    // first time, when none exist.
    if (sendKeys_ && sendKeysFor_ == enabled)
        return;
    delete sendKeys_;
    QPointer<WinChatComposer> self(this);
    sendKeys_ = winComposerSendKeys(
        enabled,
        [self] {
            // The caps are rebuilt as the state changes: run after this tap has returned.
            QTimer::singleShot(0, self, [self] {
                if (self && self->canSend())
                    self->send();
            });
        },
        palette_, hint_);
    sendKeysFor_ = enabled;
    hintRow_->insertWidget(0, sendKeys_);
}

void WinChatComposer::refreshStrip()
{
    const QList<WinComposerImage> shown = imagesOn() ? inputs_.images : QList<WinComposerImage>();
    QStringList key;
    for (const WinComposerImage &image : shown)
        key.append(image.id);
    // Separates images from files: images a and b give a, b, |, while image a with file b gives a,
    // |, b. Since it is always present, the first key differs from the empty stripKey_. Only ids
    // are compared, so other changes under the same id do not rebuild the strip.
    key.append(QStringLiteral("|"));
    for (const WinComposerFile &file : inputs_.files)
        key.append(file.id);
    if (key == stripKey_)
        return;
    stripKey_ = key;

    // A layout item does not own its widget, so both are deleted; for the trailing stretch the
    // widget is null and that delete does nothing.
    while (QLayoutItem *item = stripRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Carries over only the previews of images still shown, so a rebuild does not decode them
    // again and those of removed images are let go.
    QHash<QString, QImage> kept;
    for (const WinComposerImage &image : shown) {
        if (previews_.contains(image.id))
            kept.insert(image.id, previews_.value(image.id));
    }
    previews_ = kept;

    QPointer<WinChatComposer> self(this);
    auto removeImage = [self](const QString &id) {
        if (self && self->inputs_.onRemoveImage)
            self->inputs_.onRemoveImage(id);
    };
    auto removeFile = [self](const QString &id) {
        if (self && self->inputs_.onRemoveFile)
            self->inputs_.onRemoveFile(id);
    };
    for (const WinComposerImage &image : shown) {
        auto *thumb = new DskThumb(image, fallback_, removeImage, stripBody_);
        rekey(thumb, QStringLiteral("dskDraftImage-") + image.name, QStringLiteral("winDraftImage-") + image.name);
        rekey(thumb, QStringLiteral("dskComposerRemove-") + image.id, QStringLiteral("winComposerRemove-") + image.id);
        thumb->setPreview(previewFor(image, thumb));
        stripRow_->addWidget(thumb);
    }
    for (const WinComposerFile &file : inputs_.files) {
        auto *chip = new ComposerFileChip(file, palette_, removeFile, stripBody_);
        rekey(chip, QStringLiteral("dskComposerFileRemove-") + file.id, QStringLiteral("winComposerFileRemove-") + file.id);
        stripRow_->addWidget(chip);
    }
    stripRow_->addStretch(1);
    strip_->setVisible(shown.size() + inputs_.files.size() > 0);
}

// Answers from the cache, decodes an in-memory image at once, or returns the fallback and fills
// the thumb in later.
QImage WinChatComposer::previewFor(const WinComposerImage &image, DskThumb *thumb)
{
    if (const auto found = previews_.constFind(image.id); found != previews_.constEnd())
        return *found;
    // Scaled to device pixels to stay sharp on dense screens, then held to 1 to 240: a product of
    // 300 becomes 240.
    const int edge = qBound(1, qRound(kComposerThumbSize * devicePixelRatioF()), 240);
    if (image.sourcePath.isEmpty()) {
        const QImage preview = composerImagePreview(image, fallback_, edge);
        previews_.insert(image.id, preview);
        return preview;
    }
    // A dropped image is read from its file, and only from the frame after it first shows.
    QPointer<DskThumb> guard(thumb);
    // With this as context the call is dropped if the composer goes first. The thumb may vanish
    // earlier in a strip rebuild, so it has its own guard, and the preview is cached either way.
    QTimer::singleShot(0, this, [this, guard, image, edge] {
        const QImage preview = composerImagePreview(image, fallback_, edge);
        previews_.insert(image.id, preview);
        if (guard)
            guard->setPreview(preview);
    });
    return fallback_;
}

void WinChatComposer::fitFieldHeight()
{
    // Always three to eight lines, whatever the build's composer kind.
    const int lines = qBound(3, int(field_->document()->documentLayout()->documentSize().height()), 8);
    qreal lineHeight = field_->fontMetrics().lineSpacing();
    const QTextLayout *firstLayout = field_->document()->firstBlock().layout();
    // Fallback fonts can make a real line taller than the font's own spacing, so the larger is
    // used. Five lines of 20 with a document margin of 4 give 108, plus the widget's margins.
    if (firstLayout && firstLayout->lineCount() > 0)
        lineHeight = qMax(lineHeight, firstLayout->lineAt(0).height());
    const QMargins margins = field_->contentsMargins();
    const int height = qCeil(lines * lineHeight + 2 * field_->document()->documentMargin()) + margins.top()
                       + margins.bottom();
    // Setting the height resizes the field, which can report a new document size and come back
    // here; skipping an unchanged height ends that loop.
    if (field_->height() != height || field_->minimumHeight() != height)
        field_->setFixedHeight(height);
}

} // namespace orvane

#include "moc_win_chat_composer.cpp"
