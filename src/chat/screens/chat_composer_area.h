#pragma once

#include "chat/pressvoice/pressvoice.h"
#include "media/av/voice_recorder.h"

#include "ui/theme/ovix_theme.h"
#include "chat/chat_mention.h"
#include "chat/composer/dsk_composer.h"
#include "core/records/profile_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace orvane {

class ChatPageState;
class ChatAtList;
class ChatQuoteBar;
class DskChatComposer;
class OvixEmojiPicker;
class PhoneChatComposer;
class WinChatComposer;
class WinEmojiPopover;

// The composer area of a chat page: the banner that replaces everything while the write gate
// is closed, else the offline line, the quote bar and the composer: on the desktop shell's page
// the desktop composer with its draft strip, emoji popover and mention list; on the legacy
// shell's page the first desktop composer under the page's own mention list; on every other
// page (the phone layout, a chat pushed as a route of its own) the phone composer with its
// voice mode, inline emoji panel and attach panel. It keeps the composer's text and the page's
// input in step; the draft, the panels' state and every send live in the page.
class ChatComposerArea final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kComposerKey = QStringLiteral("dskComposer");
    static inline const QString kEmojiAnchorKey = QStringLiteral("dskComposerEmojiAnchor");

    ChatComposerArea(ChatPageState &state, OvixTheme theme, QWidget *parent = nullptr);
    ~ChatComposerArea() override;

    // The desktop composer; none on a phone composer's page.
    DskChatComposer *composer() const { return composer_; }
    // The phone composer; none on the desktop shell's page.
    PhoneChatComposer *phoneComposer() const { return phone_; }
    // The first desktop composer and the mention list above it: only on the legacy shell's page.
    WinChatComposer *legacyComposer() const { return legacy_; }
    ChatAtList *atList() const { return atList_; }
    // Gives the composer's text field the keyboard focus.
    void focusField();
    bool emojiOpen() const;
    bool desktopSending() const;
    // The popover while it exists (it is made the first time the panel opens).
    WinEmojiPopover *emojiPopover() const;

    // The composer's send button and send chord, through the page. Refusals end in a snack.
    QCoro::Task<void> sendFromDesktop();
    // The phone composer's "发送" (a snack while sending is held) and its Return (the send road).
    void pressPhoneSend();
    QCoro::Task<void> submitPhone();
    // The prompt of a recording that did not start, naming its cause.
    void showRecordStartFailure(media::RecordStartFailure failure);
    void toggleEmojiPanel();
    void closeEmojiPopover();
    // Puts the emoji in place of the field's selection, the caret right after it.
    void insertEmoji(const QString &emoji);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    // The legacy shell's composer (chat_composer_area_legacy.cpp).
    void buildLegacy(QWidget *column);
    void feedLegacy(DskComposerInputs inputs);
    void pickMention(const TeamMemberInfo &member);
    void feedComposer();
    // The phone composer (chat_composer_area_phone.cpp).
    void buildPhone(QWidget *column);
    void feedPhone();
    void syncPhoneEmoji();
    void wirePhoneHooks();
    QString composerText() const;
    void setComposerText(const QString &text, int caret = -1);
    int composerCaret() const;
    QPlainTextEdit *phoneField() const;
    void onComposerInput();
    void followPageInput();
    void syncEmojiPopover();
    void focusFieldLater();
    // The banner text and key while the write gate is closed.
    std::pair<QString, QString> blockedBanner() const;
    // The hold-to-talk of the voice mode: this page's recorder and its controller.
    std::optional<PressvoiceSettings> voiceSettings();

    ChatPageState &state_;
    OvixTheme theme_;
    QLabel *banner_;
    QWidget *column_;
    QLabel *offline_;
    ChatQuoteBar *quoteBar_;
    DskChatComposer *composer_ = nullptr;
    PhoneChatComposer *phone_ = nullptr;
    WinChatComposer *legacy_ = nullptr;
    ChatAtList *atList_ = nullptr;
    QPointer<OvixEmojiPicker> phoneEmoji_;
    ChatMentionPicker picker_;
    QPointer<WinEmojiPopover> popover_;
    QPointer<OvixEmojiPicker> emojiPanel_;
    QList<StickerItem> panelStickers_;
    bool followingPage_ = false;
    // Made on the first use of the voice mode; the controller goes before the recorder so a
    // recording running when the page goes is cancelled, its input released and its file deleted.
    std::unique_ptr<media::RecordVoiceRecorder> voiceRecorder_;
    std::shared_ptr<media::PressvoiceRecorder> voicePort_;
    QPointer<PressvoiceController> voiceController_;
};

} // namespace orvane
