/*
 * Hosts the writing area of a chat page: a banner while writing is blocked, else a column with
 * offline hint, quote bar and one of three composers. The page state holds the text and flags; its
 * changed signal leads to render(), which feeds the composer fresh inputs, and its input signals
 * lead to followPageInput(). Typing travels the other way through onComposerInput(), with
 * followingPage_ stopping an echo. The composer's callbacks act on the page state or on this
 * widget. The desktop composer's voice parts and the emoji popover are built when first needed and
 * released in the destructor.
 */
#include "chat/screens/chat_composer_area.h"

#include "ui/kit/go_settings_prompt.h"

#include "chat/pressvoice/pressvoice_controller.h"

#include "media/av/voice_port_recorder.h"

#include "media/av/pcm_source.h"

#include "chat/composer/clipboard_source.h"
#include "chat/composer/dsk_composer.h"
#include "chat/composer/win_clipboard_reader.h"
#include "chat/composer/win_composer_keys.h"
#include "chat/composer/ovix_emoji_picker.h"
#include "chat/composer/win_chat_composer.h"
#include "chat/composer/win_emoji_popover.h"
#include "chat/media/chat_sticker_pictures.h"
#include "chat/screens/chat_page_state.h"
#include "chat/widgets/chat_quote_bar.h"
#include "contacts/person_name_book.h"
#include "core/records/team_lock.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kBannerHeight = 56;
constexpr int kTextLimit = 5000;
// The panel's cells are at most 44 pixels with 4 of padding: decoded for a pixel ratio of 2.
constexpr QSize kPanelStickerBox(88, 88);

// A widget on the composer background with a hairline along its top.
class ChatComposerSurface final : public QWidget
{
public:
    // The palette is held by reference, so it must stay alive for as long as the surface can be
    // painted.
    ChatComposerSurface(const SkinPalette &colours, QWidget *parent) : QWidget(parent), colours_(colours) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), colours_.surface);
        // Drawn over the fill on the topmost pixel row. The layouts placed on these surfaces keep
        // a top margin of 1, so their content does not cover it.
        painter.fillRect(QRect(0, 0, width(), 1), colours_.divider);
    }

private:
    const SkinPalette &colours_;
};

} // namespace

// Builds the banner and the column once; render() later shows, hides and feeds them. The signals
// are connected before the closing followPageInput() and render(), which bring the new widgets to
// the page's present state.
ChatComposerArea::ChatComposerArea(ChatPageState &state, OvixTheme theme, QWidget *parent)
    : QWidget(parent), state_(state), theme_(std::move(theme)), picker_(PersonNameBook::instance())
{
    setObjectName(QStringLiteral("chatComposerArea"));
    const SkinPalette &colours = theme_.colours();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    banner_ = new QLabel(this);
    // Notices are shown as written and not read as markup.
    banner_->setTextFormat(Qt::PlainText);
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setFixedHeight(kBannerHeight);
    banner_->setFont(theme_.font(OvixTextRole::bodyMedium));
    QPalette bannerPalette = banner_->palette();
    bannerPalette.setColor(QPalette::WindowText, colours.textSecondary);
    banner_->setPalette(bannerPalette);
    // Adding the label to this surface's layout makes the surface its parent. render() relies on
    // that: it hides label, background and hairline together through banner_->parentWidget().
    auto *bannerSurface = new ChatComposerSurface(colours, this);
    auto *bannerLine = new QVBoxLayout(bannerSurface);
    bannerLine->setContentsMargins(16, 1, 16, 0);
    bannerLine->addWidget(banner_);
    outer->addWidget(bannerSurface);

    column_ = new ChatComposerSurface(colours, this);
    auto *column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);
    offline_ = new QLabel(QStringLiteral("当前无网络"), column_);
    offline_->setObjectName(QStringLiteral("chatOfflineHint"));
    offline_->setFont(theme_.font(OvixTextRole::bodySmall));
    offline_->setContentsMargins(16, 6, 16, 0);
    QPalette offlinePalette = offline_->palette();
    offlinePalette.setColor(QPalette::WindowText, colours.danger);
    offline_->setPalette(offlinePalette);
    column->addWidget(offline_);
    quoteBar_ = new ChatQuoteBar(colours, column_);
    quoteBar_->setObjectName(QStringLiteral("chatQuoteBar"));
    connect(quoteBar_, &ChatQuoteBar::closeRequested, this, [this] { state_.clearQuote(); });
    column->addWidget(quoteBar_);
    // The desktop shell's page writes through the desktop composer; every other page through
    // the phone composer.
    if (state_.params().desktop && !state_.params().desktopComposer) {
        // Taken by a desktop page that does not ask for desktopComposer. The methods below test
        // legacy_ and phone_ to find out which composer they are dealing with.
        buildLegacy(column_);
    } else if (state_.params().desktop) {
        composer_ = new DskChatComposer(colours, systemClock(), systemTimers(), column_);
        composer_->setObjectName(kComposerKey);
        column->addWidget(composer_);
        connect(composer_, &DskChatComposer::inputChanged, this, &ChatComposerArea::onComposerInput);
    } else {
        buildPhone(column_);
    }
    outer->addWidget(column_);

    connect(&state_, &ChatPageState::inputChanged, this, &ChatComposerArea::followPageInput);
    // A cleared composer is handled like any other change of the page's text: the field is
    // compared with it and rewritten if they differ.
    connect(&state_, &ChatPageState::composerCleared, this, &ChatComposerArea::followPageInput);
    connect(&state_, &ChatPageState::changed, this, &ChatComposerArea::render);
    // Files dropped on the window reach this page's draft.
    if (composer_ || legacy_)
        state_.wireDraftHooks();
    // A page rebuilt for the conversation starts with what its composer held before.
    followPageInput();
    render();
}

bool ChatComposerArea::emojiOpen() const { return state_.emojiOpen(); }

bool ChatComposerArea::desktopSending() const { return state_.desktopSending(); }

WinEmojiPopover *ChatComposerArea::emojiPopover() const { return popover_; }

namespace {

// The arguments come by value, so they live in the coroutine's own frame for as long as the send
// runs.
QCoro::Task<void> sendVoiceClip(QPointer<ChatComposerArea> area, ChatPageState *state, media::PressvoiceClip clip)
{
    // The page owns the clip from here: the send deletes the file in every case.
    if (!area) {
        // With the area gone nothing will send the clip, so its temporary file is deleted here and
        // state is left untouched.
        media::deleteVoiceTemp(clip.path);
        co_return;
    }
    co_await state->sendHoldToTalk(media::VoiceResult{clip.path, clip.milliseconds});
}

QCoro::Task<std::optional<QString>> transcribeVoiceClip(QPointer<ChatComposerArea> area, ChatPageState *state,
                                                        media::PressvoiceClip clip)
{
    // Checked before state is used, as above; a gone area gives no transcript.
    if (!area)
        co_return std::nullopt;
    co_return co_await state->transcribeClip(clip.path, clip.milliseconds);
}

} // namespace

// Takes things down from the user to the used: the controller is disposed of and deleted first,
// then the port it records through, then the recorder that the port points to. The popover was
// built over the window rather than inside this widget, so it is let go here as well.
ChatComposerArea::~ChatComposerArea()
{
    if (popover_)
        popover_->deleteLater();
    if (voiceController_)
        voiceController_->dispose();
    // Deleted by hand, because the base class deletes child objects after this class's members
    // have already gone.
    delete voiceController_.data();
    voicePort_.reset();
    voiceRecorder_.reset();
}

// The recorder, port and controller are built on the first call and reused after that, since
// feedComposer() asks for the settings on each refresh and a recording must not lose its
// controller in between. The callbacks are made anew each time.
std::optional<PressvoiceSettings> ChatComposerArea::voiceSettings()
{
    if (!voiceController_) {
        voiceRecorder_ = std::make_unique<media::RecordVoiceRecorder>(media::createDefaultPcmInput(), media::recordingClock(),
                                                                      state_.timers());
        // The port gets a bare pointer; voiceRecorder_ stays the owner.
        voicePort_ = std::make_shared<media::VoicePortPressvoiceRecorder>(voiceRecorder_.get());
        voiceController_ = new PressvoiceController(state_.timers(), this);
    }
    PressvoiceSettings settings;
    settings.recorder = voicePort_;
    settings.controller = voiceController_;
    settings.desktop = true;
    // The callbacks keep state as a bare pointer next to the guarded area, and test the area
    // before they use it.
    ChatPageState *state = &state_;
    QPointer<ChatComposerArea> self(this);
    // Not coroutine lambdas: the composer replaces its inputs on every refresh, and a suspended
    // lambda's captures would go with them.
    settings.send = [self, state](media::PressvoiceClip clip) { return sendVoiceClip(self, state, std::move(clip)); };
    settings.transcribe = [self, state](media::PressvoiceClip clip) {
        return transcribeVoiceClip(self, state, std::move(clip));
    };
    settings.notice = [self, state](const QString &text) {
        if (self)
            Q_EMIT state->snack(text);
    };
    settings.startFailed = [self](media::RecordStartFailure failure) {
        if (self)
            self->showRecordStartFailure(failure);
    };
    return settings;
}

// Gives the banner's object name and its text. The reasons are ranked: a team lock hides a mute,
// and a mute hides the speaking window. The last case is reached by elimination, so the result
// means something just while outgoingBlocked() holds, which render() checks first.
std::pair<QString, QString> ChatComposerArea::blockedBanner() const
{
    if (state_.teamWriteBlocked()) {
        switch (state_.teamLock()) {
        case TeamLockState::Banned:
            return {QStringLiteral("chatComposerLocked"), QStringLiteral("该群已被管理员封禁，成员无法发言")};
        case TeamLockState::Deleted:
            return {QStringLiteral("chatComposerLocked"), QStringLiteral("群已删除")};
        // Any other lock state that blocks writing is announced as frozen.
        default:
            return {QStringLiteral("chatComposerLocked"), QStringLiteral("该群已被冻结，成员暂时无法发言")};
        }
    }
    if (state_.selfChatBanned() || state_.muteAllBlocked())
        return {QStringLiteral("chatComposerMuted"), state_.muteNotice()};
    return {QStringLiteral("chatComposerSpeakWindow"),
            state_.speakWindowNotice().value_or(QStringLiteral("当前不在发言时段"))};
}

// Brings the widgets in line with the page state, and runs on each changed signal. A blocked or
// abandoned page stops early, so its composer is not fed; otherwise the hint, the quote bar and
// the mention picker are updated before the composer.
void ChatComposerArea::render()
{
    const bool blocked = state_.outgoingBlocked();
    // A page that lost its team writes nothing more: no composer, no banner.
    const bool abandoned = state_.abandoning();
    banner_->parentWidget()->setVisible(blocked && !abandoned);
    column_->setVisible(!blocked && !abandoned);
    if (blocked || abandoned) {
        // No composer, so no popover either.
        if (popover_)
            popover_->hide();
        if (abandoned)
            return;
        const auto [key, text] = blockedBanner();
        banner_->setObjectName(key);
        banner_->setToolTip(text);
        // The 32 is the banner's two side margins of 16, so a width of 300 leaves 268 for the
        // text. The floor of 80 serves a widget that has no real width yet. The tooltip keeps the
        // full text.
        banner_->setText(banner_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(80, width() - 32)));
        return;
    }
    offline_->setVisible(state_.sendHeld());
    quoteBar_->setVisible(state_.quoteBarShown());
    if (state_.pendingQuote())
        quoteBar_->setQuote(*state_.pendingQuote());
    const QList<TeamMemberInfo> members = state_.team() ? state_.team()->members : QList<TeamMemberInfo>();
    // Must come before the composer is fed, because the mention candidates in its inputs are read
    // from picker_.
    picker_.setMembers(members, state_.params().session.accid);
    if (phone_) {
        feedPhone();
        return;
    }
    feedComposer();
    syncEmojiPopover();
}

// Collects everything a desktop composer needs into one DskComposerInputs and hands it over whole,
// replacing the set before. It must not run on a phone page, where neither composer_ nor legacy_
// is there. The callbacks that reach this area or the page hold a guarded pointer and do nothing
// once the area has gone.
void ChatComposerArea::feedComposer()
{
    DskComposerInputs inputs;
    QPointer<ChatComposerArea> self(this);
    inputs.onSend = [self] {
        if (self)
            self->sendFromDesktop();
    };
    inputs.onToggleEmoji = [self] {
        if (self)
            self->toggleEmojiPanel();
    };
    inputs.onFieldTap = [self] {
        // Closing refreshes the composer, which replaces this very callback: hold a copy.
        const QPointer<ChatComposerArea> area = self;
        if (!area || !area->state_.emojiOpen())
            return;
        area->closeEmojiPopover();
        // Tested again because closing runs page code, and the area may not have outlived it.
        if (area)
            area->focusFieldLater();
    };
    ChatPageState *state = &state_;
    inputs.onPickImages = [self, state] {
        if (self)
            state->pickDesktopImages();
    };
    inputs.onPickFiles = [self, state] {
        if (self)
            state->pickDesktopFiles();
    };
    inputs.onPickVideo = [self, state] {
        if (self)
            state->pickAndSendVideo();
    };
    // Without an opener the callback stays unset. The opener is captured by value, so it does not
    // depend on the page's parameters later.
    if (const auto open = state_.params().openCommonPhrases) {
        inputs.onPickPhrases = [self, state, open] {
            if (self)
                open(*state, self);
        };
    }
    inputs.onPickLocation = [self, state] {
        if (self)
            state->pickAndSendLocation();
    };
    inputs.onRemoveImage = [self, state](const QString &id) {
        if (self)
            state->removeDraftImage(id);
    };
    inputs.onRemoveFile = [self, state](const QString &id) {
        if (self)
            state->removeDraftFile(id);
    };
    inputs.onPasteImages = [self, state](const QList<WinComposerImage> &images) {
        if (self)
            state->addDraftImages(images);
    };
    // The first desktop composer has no hold-to-talk.
    if (!legacy_)
        inputs.voice = voiceSettings();
    inputs.kind = parseWinComposer();
    inputs.imagesEnabled = desktopComposerImages();
    // The clipboard reader is set just when images are enabled; otherwise it stays empty.
    if (inputs.imagesEnabled) {
        inputs.readClipboardImages = [] {
            QtClipboardSource clipboard;
            return readWinClipboardImages(clipboard);
        };
    }
    inputs.images = state_.draftImages();
    inputs.files = state_.draftFiles();
    // Either kind of send under way marks the composer as busy.
    inputs.busy = state_.sending() || state_.desktopSending();
    inputs.sendHeld = state_.sendHeld();
    inputs.emojiOpen = state_.emojiOpen();
    inputs.emojiAnchorKey = kEmojiAnchorKey;
    // The same flag that holds sending back also changes the hint, so the field itself says that
    // there is no network.
    inputs.hintText = state_.sendHeld() ? QStringLiteral("当前无网络") : QStringLiteral("消息");
    inputs.maxLength = kTextLimit;
    // An empty list stands for a closed mention list.
    inputs.mentionCandidates = picker_.showList() ? picker_.shownCandidates() : QList<TeamMemberInfo>();
    inputs.onPickMention = [self](const TeamMemberInfo &member) {
        if (self)
            self->pickMention(member);
    };
    inputs.onDismissMentions = [self] {
        // dismiss() tells whether anything changed; if not, the refresh is spared.
        if (self && self->picker_.dismiss())
            self->feedComposer();
    };
    inputs.mentionLabel = [self](const TeamMemberInfo &member) {
        return self ? self->picker_.labelOf(member) : QString();
    };
    if (legacy_)
        feedLegacy(std::move(inputs));
    else
        composer_->setInputs(std::move(inputs));
}

// The picker works out the new text and caret from the present ones. When it has no edit to offer,
// the field stays as it is.
void ChatComposerArea::pickMention(const TeamMemberInfo &member)
{
    const std::optional<ChatMentionEdit> edit = picker_.pick(member, composerText(), composerCaret());
    if (edit)
        setComposerText(edit->text, edit->caret);
}

// Runs when the text or caret in the field changes. It first passes the text to the page, unless
// the page is where it came from, then lets the picker look for a mention at the caret. The
// composer is fed again just when the picker reports a change.
void ChatComposerArea::onComposerInput()
{
    if (!followingPage_)
        state_.setInput(composerText());
    // The range of an input method's unfinished text; (-1, -1) means none, and is also what the
    // phone composer reports here.
    const QPair<int, int> composing = composer_ ? composer_->composingRange()
                                      : legacy_ ? legacy_->composingRange()
                                                : QPair<int, int>(-1, -1);
    if (picker_.onInputChanged(composerText(), composerCaret(), composing.first, composing.second)) {
        if (phone_)
            feedPhone();
        else
            feedComposer();
    }
}

// Copies the page's text into the field. Equal texts end it at once, which spares the caret and
// breaks the circle between field and page. While the text is being set, followingPage_ keeps
// onComposerInput() from writing it back.
void ChatComposerArea::followPageInput()
{
    if (composerText() == state_.input())
        return;
    followingPage_ = true;
    setComposerText(state_.input());
    followingPage_ = false;
}

// Sends what the field holds at this moment. The composing state is read first, then the text goes
// to the page, which does the sending. Nothing here reads the area once the wait is over.
QCoro::Task<void> ChatComposerArea::sendFromDesktop()
{
    // A composition that runs now keeps the send back; its grace after it ended does not.
    const bool composing = (legacy_ ? legacy_->composingRange() : composer_->composingRange()).first >= 0;
    // The page sends its own copy of the input, so that copy has to be brought up to date before
    // the send starts.
    state_.setInput(composerText());
    auto sending = state_.sendFromDesktop(composing);
    co_await sending;
}

void ChatComposerArea::toggleEmojiPanel() { state_.toggleEmojiPanel(); }

// The popover is hidden before the page is told, so a render set off by the page already finds it
// hidden.
void ChatComposerArea::closeEmojiPopover()
{
    if (popover_)
        popover_->hide();
    state_.closeEmojiPopover();
}

// Puts the emoji at the caret, or gives insertEmojiAt() the selected range; without a selection
// both ends are the same. The field comes from whichever of the three composers this page has.
void ChatComposerArea::insertEmoji(const QString &emoji)
{
    QPlainTextEdit *field = composer_ ? composer_->field() : legacy_ ? legacy_->field() : phoneField();
    const QTextCursor cursor = field->textCursor();
    const ChatComposerEdit edit = insertEmojiAt(composerText(), cursor.selectionStart(), cursor.selectionEnd(), emoji);
    setComposerText(edit.text, edit.caret);
}

// A zero timer runs after the present event has been dealt with, so a click or a closing popover
// cannot take the focus back afterwards. By then the page may be gone, hence both checks.
void ChatComposerArea::focusFieldLater()
{
    QPointer<ChatComposerArea> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->state_.mounted())
            self->focusField();
    });
}

// Makes the popover match the page's emojiOpen flag. It is built on the first opening and reused;
// a close merely hides it. Calling this again while it is open refreshes its stickers and place.
void ChatComposerArea::syncEmojiPopover()
{
    // An area that is not on screen opens nothing, even if the page's flag is set.
    const bool open = state_.emojiOpen() && !state_.outgoingBlocked() && isVisible();
    if (!open) {
        if (popover_ && popover_->isVisible())
            popover_->hide();
        return;
    }
    QWidget *overlay = window();
    if (!overlay)
        return;
    if (!popover_) {
        QPointer<ChatComposerArea> self(this);
        OvixEmojiPickerInputs pickerInputs;
        // Picking an emoji ends the visit: it is inserted, the popover closes and the field gets
        // the focus back. A sticker is sent straight away, and this callback leaves the popover to
        // the page.
        pickerInputs.onEmoji = [self](QString emoji) {
            if (!self)
                return;
            self->insertEmoji(emoji);
            self->closeEmojiPopover();
            self->focusFieldLater();
        };
        ChatPageState *state = &state_;
        pickerInputs.onSticker = [self, state](StickerItem sticker) {
            if (self)
                state->sendSticker(sticker);
        };
        pickerInputs.stickers = state_.stickers();
        // Remembers which list the panel was given, so later calls can tell whether it has
        // changed.
        panelStickers_ = pickerInputs.stickers;
        auto *panel = new OvixEmojiPicker(pickerInputs, theme_.colours());
        // Sticker pictures come through the run: its file cache carries the IM transfer token.
        panel->setStickerPictures(runStickerPictures(state_.run(), kPanelStickerBox));
        emojiPanel_ = panel;
        // The two keys name the emoji button and the composer that the popover belongs to, and
        // they differ between the two desktop composers.
        popover_ = new WinEmojiPopover(
            legacy_ ? WinChatComposer::kEmojiKey : kEmojiAnchorKey, legacy_ ? WinChatComposer::kKey : kComposerKey,
            [self] {
                if (self)
                    self->closeEmojiPopover();
            },
            panel, overlay, theme_.colours());
    }
    // The panel outlives a change of the sticker list, so a new list is passed on here, and just
    // when it differs from the one shown.
    if (emojiPanel_ && panelStickers_ != state_.stickers()) {
        panelStickers_ = state_.stickers();
        emojiPanel_->setStickers(panelStickers_);
    }
    // The popover covers the whole window, whose size may have changed since the last call, so it
    // is fitted and rebuilt before it is shown.
    popover_->setGeometry(overlay->rect());
    popover_->rebuild();
    // Raised just when it comes up, so a refresh of an open popover does not change the stacking
    // order.
    if (!popover_->isVisible()) {
        popover_->show();
        popover_->raise();
    }
}

} // namespace orvane

#include "moc_chat_composer_area.cpp"
