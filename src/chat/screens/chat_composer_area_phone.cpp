/*
 * Runs the phone composer against the page state and holds the text and focus helpers that serve
 * all three composers. A feed copies the page's flags into a fresh set of inputs, whose callbacks
 * lead back into the page, and then brings the emoji panel in step. Sending goes the other way:
 * the composer's text is put into the page's input and the page sends it. buildPhone has to come
 * before a feed, which works on the widget it makes.
 */
#include "chat/screens/chat_composer_area.h"

#include "chat/composer/dsk_composer.h"
#include "chat/composer/ovix_emoji_picker.h"
#include "chat/composer/phone_composer.h"
#include "chat/composer/phone_focus.h"
#include "chat/composer/win_chat_composer.h"
#include "chat/media/chat_sticker_pictures.h"
#include "chat/photos/photo_grid_page.h"
#include "chat/pressvoice/pressvoice_start_prompt.h"
#include "chat/screens/chat_page_state.h"
#include "ui/kit/go_settings_prompt.h"
#include "ui/window/app_layout.h"
#include "ui/window/paint_outgoing_frame.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLayout>
#include <QPlainTextEdit>

namespace orvane {

namespace {

constexpr int kPhoneTextLimit = 5000;
// The inline panel's sticker cells: decoded for a pixel ratio of 2.
constexpr QSize kPhoneStickerBox(88, 88);

} // namespace

void ChatComposerArea::buildPhone(QWidget *column)
{
    phone_ = new PhoneChatComposer(theme_, column);
    column->layout()->addWidget(phone_);
    connect(phone_, &PhoneChatComposer::inputChanged, this, &ChatComposerArea::onComposerInput);
    wirePhoneHooks();
}

void ChatComposerArea::wirePhoneHooks()
{
    // The hooks are stored in the page state, so they cannot assume that this widget still exists;
    // the QPointer reads null once it is destroyed.
    QPointer<ChatComposerArea> self(this);
    ChatPageHooks &hooks = state_.hooks();
    hooks.nextFrame = [self] { return paintOutgoingFrame(self.data()); };
    // No on-screen keyboard on a desktop: its rectangle is empty and the panel opens at once.
    hooks.keyboardCover = [] {
        QInputMethod *method = QGuiApplication::inputMethod();
        return method && method->isVisible() ? method->keyboardRectangle().height() : 0.0;
    };
    hooks.unfocusComposer = [self] {
        if (self && self->phone_)
            self->phone_->field()->clearFocus();
    };
    hooks.pickerAnchor = [self]() -> QWidget * { return self.data(); };
    hooks.pickPhotos = [self](PhotoGridOptions options) -> QCoro::Task<QStringList> {
        if (!self)
            return emptyPhotoPick();
        // What the push needs is copied out here, so the inner lambda does not go back to self.
        // The field and the parent stay weak pointers, as widgets can be destroyed while a task
        // waits.
        QPointer<QWidget> field = self->phone_->field();
        QPointer<QWidget> from = self.data();
        std::shared_ptr<PhotoLibrary> library = self->state_.photoLibrary();
        OvixTheme theme = self->theme_;
        return pushWithoutRestoringFocus<QStringList>(field, [from, library, options, theme] {
            return pushPhotoGrid(from.data(), library, options, theme);
        });
    };
}

QPlainTextEdit *ChatComposerArea::phoneField() const { return phone_ ? phone_->field() : nullptr; }

QString ChatComposerArea::composerText() const
{
    // The phone composer comes first, then the legacy one. With neither, composer_ must already be
    // set; the same holds for setComposerText and composerCaret, while focusField does nothing
    // without a composer.
    return phone_ ? phone_->text() : legacy_ ? legacy_->text() : composer_->text();
}

void ChatComposerArea::setComposerText(const QString &text, int caret)
{
    if (phone_)
        phone_->setText(text, caret);
    else if (legacy_)
        legacy_->setText(text, caret);
    else
        composer_->setText(text, caret);
}

int ChatComposerArea::composerCaret() const
{
    return phone_ ? phone_->caret() : legacy_ ? legacy_->caret() : composer_->caret();
}

void ChatComposerArea::focusField()
{
    if (phone_)
        phone_->field()->setFocus();
    else if (legacy_)
        legacy_->field()->setFocus();
    else if (composer_)
        composer_->field()->setFocus();
}

void ChatComposerArea::pressPhoneSend()
{
    if (state_.sendHeld()) {
        Q_EMIT state_.snack(ChatPageState::kHeldSendText);
        return;
    }
    // A QCoro task starts at once and runs on without being awaited, so dropping it here does not
    // stop the send.
    submitPhone();
}

QCoro::Task<void> ChatComposerArea::submitPhone()
{
    // send() takes no text, so the field's current text has to be in the page's input first.
    // Nothing of this area is touched after the await below.
    state_.setInput(composerText());
    auto sending = state_.send();
    co_await sending;
}

void ChatComposerArea::showRecordStartFailure(media::RecordStartFailure failure)
{
    // Linux has no per-program settings page: the prompt explains and offers no "去设置".
    showGoSettingsPrompt(window(), theme_, pressvoiceStartPrompt(failure), appSettingsOpener());
}

void ChatComposerArea::feedPhone()
{
    QPointer<ChatComposerArea> self(this);
    ChatPageState *state = &state_;
    PhoneComposerInputs inputs;
    inputs.voiceMode = state_.voiceMode();
    inputs.emojiOpen = state_.emojiOpen();
    inputs.attachOpen = state_.attachOpen();
    inputs.sending = state_.sending();
    inputs.sendHeld = state_.sendHeld();
    inputs.hintText = state_.sendHeld() ? QStringLiteral("当前无网络") : QStringLiteral("消息");
    inputs.maxLength = kPhoneTextLimit;
    inputs.onToggleVoice = [self, state] {
        if (self)
            state->toggleVoiceMode();
    };
    inputs.onToggleEmoji = [self, state] {
        if (self)
            state->toggleEmojiPanel();
    };
    inputs.onTogglePlus = [self, state] {
        if (self)
            state->toggleAttachPanel();
    };
    inputs.onSend = [self] {
        if (self)
            self->pressPhoneSend();
    };
    inputs.onSubmit = [self] {
        if (self)
            self->submitPhone();
    };
    inputs.onFieldTap = [self, state] {
        if (!self)
            return;
        // Handling the tap may take this area down, so self is tested again before the focus is
        // asked for.
        state->onComposerFieldTap();
        if (self)
            self->focusFieldLater();
    };
    QList<PhoneAttachEntry> attach = phoneAttachEntries();
    // Matched to the attach entries by position: entry 0 picks an image with false, entry 3 a
    // file, entry 4 an image with true. The order must follow phoneAttachEntries, whose list may
    // hold at most the six entries covered here.
    const std::function<void()> actions[] = {
        [state] { state->pickAndSendImage(false); },
        [state] { state->pickAndSendVideo(); },
        [state] { state->pickAndSendLocation(); },
        [state] { state->pickAndSendFile(); },
        [state] { state->pickAndSendImage(true); },
        [state] { state->openCommonPhrases(); },
    };
    for (qsizetype i = 0; i < attach.size(); ++i) {
        // Copied, because the array is gone by the time an entry is tapped.
        std::function<void()> action = actions[i];
        attach[i].action = [self, state, action] {
            if (self)
                state->runAttach(action);
        };
    }
    inputs.attach = std::move(attach);
    inputs.mentionCandidates = picker_.showList() ? picker_.shownCandidates() : QList<TeamMemberInfo>();
    inputs.onPickMention = [self](const TeamMemberInfo &member) {
        if (!self)
            return;
        // Text and caret are read at the moment of the pick, not of the feed, as the user may have
        // typed in between. Without an edit the field stays as it is.
        const std::optional<ChatMentionEdit> edit =
            self->picker_.pick(member, self->phone_->text(), self->phone_->caret());
        if (edit)
            self->phone_->setText(edit->text, edit->caret);
    };
    inputs.onDismissMentions = [self] {
        if (self && self->picker_.dismiss())
            self->feedPhone();
    };
    inputs.mentionLabel = [self](const TeamMemberInfo &member) {
        return self ? self->picker_.labelOf(member) : QString();
    };
    // Without a value the block below is skipped and the composer is fed no voice settings.
    inputs.voice = voiceSettings();
    if (inputs.voice) {
        PressvoiceSettings &voice = *inputs.voice;
        voice.desktop = !phoneLayout();
        voice.tick = std::chrono::seconds(1);
        voice.maxDuration = std::chrono::seconds(60);
        voice.transcribeLimit = std::chrono::seconds(30);
        const SkinPalette &colours = theme_.colours();
        voice.theme.accent = colours.accent;
        voice.theme.danger = colours.danger;
        voice.theme.surface = colours.neutralFill;
        voice.theme.onSurface = colours.textPrimary;
        voice.theme.buttonHeight = 44;
        voice.theme.buttonRadius = 999;
        voice.replaceComposerText = [self](const QString &text) {
            if (self)
                self->phone_->setText(text);
        };
        voice.transcribed = [self, state](const QString &text) {
            if (self)
                state->onHoldToTalkTranscribed(text);
        };
    }
    phone_->setInputs(std::move(inputs));
    syncPhoneEmoji();
}

// Makes the panel at the first feed that finds the page's emoji flag set, then keeps it. An
// existing panel still gets changed stickers while the flag is off, so it is current when opened
// again.
void ChatComposerArea::syncPhoneEmoji()
{
    if (!state_.emojiOpen() && !phoneEmoji_)
        return;
    if (!phoneEmoji_) {
        QPointer<ChatComposerArea> self(this);
        ChatPageState *state = &state_;
        OvixEmojiPickerInputs pickerInputs;
        // The panel stays open: several emoji go in one after the other.
        pickerInputs.onEmoji = [self](QString emoji) {
            if (self)
                self->insertEmoji(emoji);
        };
        pickerInputs.onSticker = [self, state](StickerItem sticker) {
            if (self)
                state->sendSticker(sticker);
        };
        pickerInputs.stickers = state_.stickers();
        panelStickers_ = pickerInputs.stickers;
        auto *panel = new OvixEmojiPicker(pickerInputs, theme_.colours(), phone_);
        panel->setObjectName(QStringLiteral("chatEmojiPanel"));
        panel->setFramed(true);
        panel->setStickerPictures(runStickerPictures(state_.run(), kPhoneStickerBox));
        // Should the panel be destroyed, this QPointer reads null and the next feed with the flag
        // set builds another.
        phoneEmoji_ = panel;
        phone_->setEmojiPanel(panel);
    }
    // Compared with the list last handed over, so a feed with the same stickers leaves the panel
    // alone. Right after the build above the two match.
    if (panelStickers_ != state_.stickers()) {
        panelStickers_ = state_.stickers();
        phoneEmoji_->setStickers(panelStickers_);
    }
}

} // namespace orvane
