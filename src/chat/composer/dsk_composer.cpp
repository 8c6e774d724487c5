/*
 * Lays out the desktop chat's input area and turns typing, key presses and clicks into calls on
 * the callbacks in inputs_. Page state enters through setInputs, which stores the new set and
 * brings the mention list, strip, counter, field height and voice control in line with it. The
 * field's text and caret, the highlighted mention, the composition and voice mode are kept here.
 * Keys are caught by an event filter on the field, offered to the mention list first and to the
 * shared key policy after that. Button and key policy work from the same conditions: a payload, no
 * composition, no running send and no hold.
 */
#include "chat/composer/dsk_composer.h"

#include "ui/theme/app_colors.h"
#include "chat/composer/dsk_composer_parts.h"
#include "chat/composer/dsk_composer_text.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace orvane {

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

// The palette, clock and timer source are held by reference and must outlive the composer. Members
// are built in the order the header declares them, so stripBody_ has to stay ahead of stripRow_,
// and emojiAnchor_ ahead of emojiTool_.
DskChatComposer::DskChatComposer(const SkinPalette &palette, Clock &clock, TimerSource &timers, QWidget *parent)
    : QWidget(parent), palette_(palette), clock_(clock), timers_(timers), mentions_(new DskMentionList(palette, this)),
      strip_(new QScrollArea(this)), stripBody_(new QWidget), stripRow_(new QHBoxLayout(stripBody_)),
      field_(new QPlainTextEdit(this)), emojiAnchor_(new QWidget(this)),
      emojiTool_(new DskComposerTool(DskComposerGlyph::emoji, palette, emojiAnchor_)),
      imageTool_(new DskComposerTool(DskComposerGlyph::image, palette, this)),
      fileTool_(new DskComposerTool(DskComposerGlyph::file, palette, this)),
      videoTool_(new DskComposerTool(DskComposerGlyph::video, palette, this)),
      phrasesTool_(new DskComposerTool(DskComposerGlyph::phrases, palette, this)),
      locationTool_(new DskComposerTool(DskComposerGlyph::location, palette, this)),
      voiceTool_(new DskComposerTool(DskComposerGlyph::voice, palette, this)), counter_(new QLabel(this)),
      send_(new DskSendButton(palette, this)), fallback_(composerThumbFallback(palette))
{
    setObjectName(QStringLiteral("dskComposer"));
    setAutoFillBackground(true);
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette_.surface);
    colours.setColor(QPalette::Base, palette_.surface);
    colours.setColor(QPalette::Text, palette_.textPrimary);
    colours.setColor(QPalette::PlaceholderText, palette_.textHint);
    setPalette(colours);

    mentions_->hide();

    strip_->setObjectName(QStringLiteral("dskComposerThumbs"));
    strip_->setFixedHeight(76);
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setWidget(stripBody_);
    strip_->setWidgetResizable(true);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setFocusPolicy(Qt::NoFocus);
    stripRow_->setContentsMargins(0, 4, 0, 4);
    stripRow_->setSpacing(8);
    // A strip that scrolls sideways gives its scroll bar room below the items rather than
    // taking it from their height, which would cut them and let them scroll up and down. The
    // range changes while the composer is being laid out, so the new height waits for the
    // event loop: a change made inside that pass would not reach the composer's parents.
    connect(
        strip_->horizontalScrollBar(), &QScrollBar::rangeChanged, strip_,
        [this](int, int maximum) {
            // With a scroll bar hint of 14 the strip grows from 76 to 90, and it goes back to 76
            // once the row fits and the maximum is 0. The base height must match the one set
            // above.
            const int bar = maximum > 0 ? strip_->horizontalScrollBar()->sizeHint().height() : 0;
            if (strip_->height() == 76 + bar)
                return;
            strip_->setFixedHeight(76 + bar);
        },
        Qt::QueuedConnection);
    strip_->hide();

    field_->setObjectName(QStringLiteral("dskComposerField"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Files dropped over the field belong to the stage's drop region, not to the text.
    field_->setAcceptDrops(false);
    field_->setTabChangesFocus(true);
    QFont fieldFont = field_->font();
    fieldFont.setPixelSize(14);
    field_->setFont(fieldFont);
    field_->installEventFilter(this);
    field_->viewport()->installEventFilter(this);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        refreshDerived();
        fitFieldHeight();
        Q_EMIT inputChanged();
    });
    connect(field_, &QPlainTextEdit::cursorPositionChanged, this, [this] { Q_EMIT inputChanged(); });
    // A change of width can wrap the text into more or fewer lines without changing it, so the
    // height follows the layout's size as well.
    connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitFieldHeight(); });

    emojiTool_->setObjectName(QStringLiteral("dskComposerEmoji"));
    emojiTool_->setToolTip(QStringLiteral("表情"));
    emojiTool_->setCheckable(true);
    auto *anchorRow = new QHBoxLayout(emojiAnchor_);
    anchorRow->setContentsMargins(0, 0, 0, 0);
    anchorRow->addWidget(emojiTool_);
    imageTool_->setObjectName(QStringLiteral("dskComposerImage"));
    imageTool_->setToolTip(QStringLiteral("图片"));
    fileTool_->setObjectName(QStringLiteral("dskComposerFile"));
    fileTool_->setToolTip(QStringLiteral("附件"));
    videoTool_->setObjectName(QStringLiteral("dskComposerVideo"));
    videoTool_->setToolTip(QStringLiteral("视频"));
    phrasesTool_->setObjectName(QStringLiteral("dskComposerPhrases"));
    phrasesTool_->setToolTip(QStringLiteral("常用话术"));
    phrasesTool_->setAccessibleName(QStringLiteral("常用话术"));
    locationTool_->setObjectName(QStringLiteral("dskComposerLocation"));
    locationTool_->setToolTip(QStringLiteral("位置"));
    locationTool_->setAccessibleName(QStringLiteral("位置"));
    voiceTool_->setObjectName(QStringLiteral("dskComposerVoice"));
    voiceTool_->setToolTip(QStringLiteral("语音"));
    voiceTool_->setCheckable(true);
    voiceTool_->hide();
    connect(voiceTool_, &QAbstractButton::clicked, this, [this] { setVoiceMode(!voiceMode_); });
    connect(emojiTool_, &QAbstractButton::clicked, this, [this] {
        emojiTool_->setChecked(inputs_.emojiOpen); // the page decides whether the panel is open
        // The callback is copied out before it runs, here and in the handlers below, because it
        // may lead the page to call setInputs, which replaces inputs_ and would destroy the
        // function while it is still running.
        if (const auto act = inputs_.onToggleEmoji)
            act();
    });
    connect(imageTool_, &QAbstractButton::clicked, this, [this] {
        if (const auto act = inputs_.onPickImages)
            act();
    });
    connect(fileTool_, &QAbstractButton::clicked, this, [this] {
        if (const auto act = inputs_.onPickFiles)
            act();
    });
    connect(videoTool_, &QAbstractButton::clicked, this, [this] {
        if (const auto act = inputs_.onPickVideo)
            act();
    });
    connect(phrasesTool_, &QAbstractButton::clicked, this, [this] {
        if (const auto act = inputs_.onPickPhrases)
            act();
    });
    connect(locationTool_, &QAbstractButton::clicked, this, [this] {
        if (const auto act = inputs_.onPickLocation)
            act();
    });
    connect(send_, &QAbstractButton::clicked, this, [this] {
        if (!canSend())
            return;
        if (const auto act = inputs_.onSend)
            act();
    });

    counter_->setObjectName(QStringLiteral("dskComposerCount"));
    QFont counterFont = counter_->font();
    counterFont.setPixelSize(12);
    counter_->setFont(counterFont);
    counter_->hide();

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(4);
    tools->addWidget(emojiAnchor_);
    tools->addWidget(imageTool_);
    tools->addWidget(fileTool_);
    tools->addWidget(videoTool_);
    tools->addWidget(phrasesTool_);
    tools->addWidget(locationTool_);
    tools->addWidget(voiceTool_);
    tools->addStretch(1);
    tools->addWidget(counter_);
    tools->addSpacing(8);
    tools->addWidget(send_);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 8, 12, 10);
    column_->setSpacing(6);
    column_->addWidget(mentions_);
    column_->addWidget(strip_);
    column_->addWidget(field_);
    column_->addLayout(tools);

    graceEnd_ = timers_.createTimer([this] { refreshDerived(); });
    setInputs(DskComposerInputs{});
}

DskChatComposer::~DskChatComposer() = default;

void DskChatComposer::setInputs(DskComposerInputs inputs)
{
    // The old candidates are saved before inputs_ is overwritten, because dskMentionIndexAfter
    // below takes both lists. The new index must be in place before refreshMentions draws the list
    // with it.
    const QList<TeamMemberInfo> before = inputs_.mentionCandidates;
    inputs_ = std::move(inputs);
    field_->setReadOnly(inputs_.readOnly);
    field_->setPlaceholderText(inputs_.hintText);
    emojiTool_->setChecked(inputs_.emojiOpen);
    emojiAnchor_->setObjectName(inputs_.emojiAnchorKey.isEmpty() ? QStringLiteral("dskComposerEmojiAnchor")
                                                                 : inputs_.emojiAnchorKey);
    imageTool_->setVisible(imagesOn());
    imageTool_->setEnabled(!inputs_.busy);
    // A host that cannot take files yet shows no file tool rather than a dead one.
    fileTool_->setVisible(bool(inputs_.onPickFiles));
    fileTool_->setEnabled(!inputs_.busy);
    videoTool_->setVisible(bool(inputs_.onPickVideo));
    videoTool_->setEnabled(!inputs_.busy);
    phrasesTool_->setVisible(bool(inputs_.onPickPhrases));
    locationTool_->setVisible(bool(inputs_.onPickLocation));
    locationTool_->setEnabled(!inputs_.busy);
    mentionIndex_ = dskMentionIndexAfter(mentionIndex_, before, inputs_.mentionCandidates);
    refreshMentions();
    refreshStrip(false);
    refreshDerived();
    fitFieldHeight();
    refreshVoice();
}

bool DskChatComposer::voiceAvailable() const { return inputs_.voice && inputs_.voice->controller && !inputs_.readOnly; }

// Asking for voice mode where it is not available counts as asking to leave it. An unchanged mode
// returns early, so the signal stands for a real change. The flag is set before refreshVoice,
// which reads it, and the field gets the focus after it is shown again.
void DskChatComposer::setVoiceMode(bool on)
{
    on = on && voiceAvailable();
    if (on == voiceMode_)
        return;
    voiceMode_ = on;
    refreshVoice();
    if (!voiceMode_)
        field_->setFocus();
    Q_EMIT voiceModeChanged(voiceMode_);
}

// Needs inputs_.voice to be set; refreshVoice calls it after checking that. Colours the page has
// chosen are kept and the gaps are filled from the palette. The callbacks hold a guarded pointer,
// so a transcription that ends after the composer is gone still reaches the page's own callback.
PressvoiceSettings DskChatComposer::holdToTalkSettings() const
{
    PressvoiceSettings settings = *inputs_.voice;
    // The composer is drawn on the input surface itself, so the button takes the neutral fill.
    PressvoiceTheme &theme = settings.theme;
    theme.accent = theme.accent.value_or(palette_.accent);
    theme.danger = theme.danger.value_or(palette_.danger);
    theme.surface = theme.surface.value_or(palette_.neutralFill);
    theme.onSurface = theme.onSurface.value_or(palette_.textPrimary);
    QPointer<DskChatComposer> self(const_cast<DskChatComposer *>(this));
    settings.replaceComposerText = [self](const QString &text) {
        if (self)
            self->setText(text);
    };
    settings.transcribed = [self, then = settings.transcribed](const QString &text) {
        if (self)
            self->setVoiceMode(false);
        if (then)
            then(text);
    };
    return settings;
}

// Brings the voice tool, the hold-to-talk control and the field in line with voiceMode_ and the
// current inputs. When a new set takes the controller away or turns read-only, the mode is dropped
// and announced here. setVoiceMode has already checked availability, so a change made through it
// is not announced twice.
void DskChatComposer::refreshVoice()
{
    voiceTool_->setVisible(voiceAvailable());
    if (voiceMode_ && !voiceAvailable()) {
        voiceMode_ = false;
        Q_EMIT voiceModeChanged(false);
    }
    voiceTool_->setChecked(voiceMode_);
    voiceTool_->setGlyph(voiceMode_ ? DskComposerGlyph::keyboard : DskComposerGlyph::voice);
    if (voiceMode_) {
        if (holdToTalk_) {
            holdToTalk_->setSettings(holdToTalkSettings());
        } else {
            holdToTalk_ = new Pressvoice(holdToTalkSettings(), ovixBuildTheme(palette_), this);
            column_->insertWidget(column_->indexOf(field_) + 1, holdToTalk_);
            holdToTalk_->show();
        }
    } else if (holdToTalk_) {
        // Leaving voice mode detaches the control (a recording still running is cancelled); the
        // controller keeps its clips for the next time.
        delete holdToTalk_;
        holdToTalk_ = nullptr;
    }
    field_->setVisible(!voiceMode_);
    // Emoji go into the field, which voice mode hides.
    emojiAnchor_->setVisible(!voiceMode_);
}

QString DskChatComposer::text() const { return field_->toPlainText(); }

void DskChatComposer::setText(const QString &text, int caret)
{
    // setPlainText emits textChanged, which refreshes the counter and the height, and it clears
    // the undo history. The caret is placed afterwards: for "abc" a caret of 3 is still in range
    // and stands at the end, while 4 or the default -1 also lead there.
    field_->setPlainText(text);
    QTextCursor cursor = field_->textCursor();
    if (caret >= 0 && caret <= text.size())
        cursor.setPosition(caret);
    else
        cursor.movePosition(QTextCursor::End);
    field_->setTextCursor(cursor);
}

int DskChatComposer::caret() const { return field_->textCursor().position(); }

QPair<int, int> DskChatComposer::composingRange() const
{
    return composition_.range(caret());
}

bool DskChatComposer::imagesOn() const { return inputs_.imagesEnabled && inputs_.kind == WinComposerKind::richeditor; }

bool DskChatComposer::hasPayload() const
{
    return winComposerHasPayload(int(inputs_.files.size()), imagesOn() ? int(inputs_.images.size()) : 0, text());
}

// The answer can turn from true to false with no event, just by time passing, so refreshDerived
// sets graceEnd_ to ask again.
bool DskChatComposer::imeActive() const
{
    return composition_.active(clock_.nowMicros());
}

bool DskChatComposer::canSend() const
{
    return hasPayload() && !imeActive() && !inputs_.busy && !inputs_.sendHeld;
}

// Sees events before the field does. A key is kept from the field when handleKey returns true;
// input-method events and mouse presses are noted and passed on. The composition is therefore
// recorded before the field inserts committed text and textChanged asks whether sending is
// allowed.
bool DskChatComposer::eventFilter(QObject *watched, QEvent *event)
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

void DskChatComposer::noteComposition(int preeditLength)
{
    composition_.note(preeditLength, clock_.nowMicros());
    refreshDerived();
    Q_EMIT inputChanged();
}

// Takes keys while the mention list has entries: Escape, Up, Down and Enter are consumed, even
// when the page has set no callback. Shift+Enter and other keys return false and go on to the key
// policy, so typing continues while the list is open.
bool DskChatComposer::handleMentionKey(QKeyEvent *event)
{
    const QList<TeamMemberInfo> visible = dskVisibleMentions(inputs_.mentionCandidates);
    const int count = int(visible.size());
    if (count == 0)
        return false;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (const auto act = inputs_.onDismissMentions)
            act();
        return true;
    }
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        // Adding count - 1 moves up by one without going below zero. With 3 entries, Up from 0
        // gives (0 + 2) % 3 = 2, and Down from 2 gives 3 % 3 = 0.
        mentionIndex_ = (mentionIndex_ + (key == Qt::Key_Down ? 1 : count - 1)) % count;
        refreshMentions();
        return true;
    }
    if (isEnter(key) && !event->modifiers().testFlag(Qt::ShiftModifier)) {
        const TeamMemberInfo picked = visible[qBound(0, mentionIndex_, count - 1)];
        if (const auto act = inputs_.onPickMention)
            act(picked);
        return true;
    }
    return false;
}

// True means the key is used up; false lets the field treat it as usual. Repeats of a held key go
// straight to the field, so holding Enter sends once at the most. The mention list comes first
// because it wants Enter and the arrows while it is shown.
bool DskChatComposer::handleKey(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return false;
    if (handleMentionKey(event))
        return true;
    // Whether a send would be taken leaves the composition out: the policy asks for it apart.
    const WinComposerKeyDecision decision = decideWinComposerKey(
        winComposerKeyPressOf(*event, hasPayload() && !inputs_.busy && !inputs_.sendHeld, imagesOn(), imeActive()));
    switch (decision) {
    case WinComposerKeyDecision::ignore:
        return false;
    case WinComposerKeyDecision::newline:
        // An edit through a text cursor is not stopped by the field's read-only setting, so that
        // is tested here before the line break goes in.
        if (field_->isReadOnly())
            return false;
        // A real line break whatever the modifiers (the field would put a soft one for Shift).
        field_->textCursor().insertText(QStringLiteral("\n"));
        field_->ensureCursorVisible();
        return true;
    case WinComposerKeyDecision::send:
        sendFromKeyboard();
        return true;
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

void DskChatComposer::sendFromKeyboard()
{
    // The text is saved first because the page may clear or change it in onSend. That callback may
    // also destroy the composer, hence the check before it is used again. The later comparison
    // waits until the event loop runs, when this key press has been handled.
    const QString sent = text();
    QPointer<DskChatComposer> self(this);
    if (const auto act = inputs_.onSend)
        act();
    if (!self)
        return;
    // Some input paths still put the Enter into the field after a send that kept the text.
    QTimer::singleShot(0, this, [self, sent] {
        if (!self || !self->isVisible())
            return;
        if (dskKeyboardSendLeftover(sent, self->text()))
            self->setText(sent);
    });
}

void DskChatComposer::pasteImages(QList<WinComposerImage> images)
{
    pasteNormalized(QPointer<DskChatComposer>(this), std::move(images));
}

// A static coroutine with its arguments passed by value: the frame owns them, and the composer is
// not touched after the wait until self has been checked. pasteImages drops the returned task, but
// a QCoro coroutine starts at once and runs on without it. inputs_ is read after the wait, so the
// images go to the page's latest callback.
QCoro::Task<void> DskChatComposer::pasteNormalized(QPointer<DskChatComposer> self, QList<WinComposerImage> images)
{
    auto normalizing = normalizeComposerClipboard(std::move(images));
    const QList<WinComposerImage> normalized = co_await normalizing;
    if (!self || normalized.isEmpty())
        co_return;
    if (const auto act = self->inputs_.onPasteImages)
        act(normalized);
}

void DskChatComposer::refreshDerived()
{
    const int length = int(text().size());
    counter_->setVisible(length > 0);
    counter_->setText(dskComposerCounterText(length, inputs_.maxLength));
    QPalette colours = counter_->palette();
    colours.setColor(QPalette::WindowText, dskComposerCounterWarns(length) ? palette_.danger : palette_.textSecondary);
    counter_->setPalette(colours);
    send_->setEnabled(canSend());
    // The send button follows the composition grace once it has passed.
    if (const std::optional<std::chrono::milliseconds> left = composition_.graceLeft(clock_.nowMicros()))
        graceEnd_->start(*left);
}

void DskChatComposer::refreshMentions()
{
    const QList<TeamMemberInfo> visible = dskVisibleMentions(inputs_.mentionCandidates);
    mentions_->setVisible(!visible.isEmpty());
    if (visible.isEmpty())
        return;
    QPointer<DskChatComposer> self(this);
    mentions_->setMembers(visible, mentionIndex_, inputs_.mentionLabel, [self](const TeamMemberInfo &member) {
        if (!self)
            return;
        if (const auto act = self->inputs_.onPickMention)
            act(member);
    });
}

// Rebuilds the strip when the ids of the shown images and files change; an item changed under its
// old id is not redrawn. The "|" keeps the two lists apart: images a and b give a, b, |, while
// image a with file b gives a, |, b. The first call finds stripKey_ empty and so runs through even
// with nothing to show.
void DskChatComposer::refreshStrip(bool force)
{
    const QList<WinComposerImage> shown = imagesOn() ? inputs_.images : QList<WinComposerImage>();
    QStringList key;
    for (const WinComposerImage &image : shown)
        key.append(image.id);
    key.append(QStringLiteral("|"));
    for (const WinComposerFile &file : inputs_.files)
        key.append(file.id);
    if (!force && key == stripKey_)
        return;
    stripKey_ = key;

    while (QLayoutItem *item = stripRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The cache is cut down to the images still shown: removed ones give up their memory, and the
    // rest are not decoded again for their new thumbs.
    QHash<QString, QImage> kept;
    for (const WinComposerImage &image : shown) {
        if (previews_.contains(image.id))
            kept.insert(image.id, previews_.value(image.id));
    }
    previews_ = kept;

    QPointer<DskChatComposer> self(this);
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
        thumb->setPreview(previewFor(image, thumb));
        stripRow_->addWidget(thumb);
    }
    for (const WinComposerFile &file : inputs_.files)
        stripRow_->addWidget(new ComposerFileChip(file, palette_, removeFile, stripBody_));
    stripRow_->addStretch(1);
    strip_->setVisible(shown.size() + inputs_.files.size() > 0);
}

// Returns the preview at once when it can and the fallback otherwise. Cached ids come first,
// images without a source path are decoded here, and those with one are read later and reach the
// thumb through setPreview.
QImage DskChatComposer::previewFor(const WinComposerImage &image, DskThumb *thumb)
{
    if (const auto found = previews_.constFind(image.id); found != previews_.constEnd())
        return *found;
    const int edge = qBound(1, qRound(kComposerThumbSize * devicePixelRatioF()), 240);
    if (image.sourcePath.isEmpty()) {
        const QImage preview = composerImagePreview(image, fallback_, edge);
        previews_.insert(image.id, preview);
        return preview;
    }
    // A dropped image is read from its file, and only from the frame after it first shows.
    QTimer::singleShot(0, thumb, [this, thumb, image, edge] {
        const QImage preview = composerImagePreview(image, fallback_, edge);
        previews_.insert(image.id, preview);
        thumb->setPreview(preview);
    });
    return fallback_;
}

// Fixes the field at one line for the simple kind and at 3 to 8 lines otherwise; longer text
// scrolls. With 5 lines of 20 pixels, a document margin of 4 and no contents margins, the height
// is 5 * 20 + 8 = 108.
void DskChatComposer::fitFieldHeight()
{
    const bool single = inputs_.kind == WinComposerKind::simple;
    const int minLines = single ? 1 : 3;
    const int maxLines = single ? 1 : 8;
    // A plain text document's layout reports its height in lines, not pixels, so it can be held
    // against the line limits directly.
    const int lines = qBound(minLines, int(field_->document()->documentLayout()->documentSize().height()), maxLines);
    // A line as laid out can be taller than the font's spacing (fallback fonts for mixed scripts).
    qreal lineHeight = field_->fontMetrics().lineSpacing();
    const QTextLayout *firstLayout = field_->document()->firstBlock().layout();
    if (firstLayout && firstLayout->lineCount() > 0)
        lineHeight = qMax(lineHeight, firstLayout->lineAt(0).height());
    const QMargins margins = field_->contentsMargins();
    const int height = qCeil(lines * lineHeight + 2 * field_->document()->documentMargin()) + margins.top()
                       + margins.bottom();
    // Setting the height can bring another documentSizeChanged into this method, so an equal
    // height is left alone. The minimum is compared too, because the field can have the right
    // height by chance before it has been fixed.
    if (field_->height() != height || field_->minimumHeight() != height)
        field_->setFixedHeight(height);
}

} // namespace orvane

#include "moc_dsk_composer.cpp"
