#pragma once

#include "chat/pressvoice/pressvoice.h"
#include "media/av/voice_recorder.h"

#include "ui/theme/ovix_theme.h"
#include "chat/chat_mention.h"
#include "core/records/profile_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace orvane {

class ChatPageState;
class ChatQuoteBar;
class DskChatComposer;
class OvixEmojiPicker;
class WinEmojiPopover;

// The composer area of a desktop chat page: the banner that replaces everything while the
// write gate is closed, else the offline line, the quote bar and the desktop composer with its
// draft strip, emoji popover and mention list. It keeps the composer's text and the page's
// input in step; the draft, the emoji panel's state and every send live in the page.
class ChatComposerArea final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kComposerKey = QStringLiteral("dskComposer");
    static inline const QString kEmojiAnchorKey = QStringLiteral("dskComposerEmojiAnchor");

    ChatComposerArea(ChatPageState &state, OvixTheme theme, QWidget *parent = nullptr);
    ~ChatComposerArea() override;

    DskChatComposer *composer() const { return composer_; }
    bool emojiOpen() const;
    bool desktopSending() const;
    // The popover while it exists (it is made the first time the panel opens).
    WinEmojiPopover *emojiPopover() const;

    // The composer's send button and send chord, through the page. Refusals end in a snack.
    QCoro::Task<void> sendFromDesktop();
    void toggleEmojiPanel();
    void closeEmojiPopover();
    // Puts the emoji in place of the field's selection, the caret right after it.
    void insertEmoji(const QString &emoji);

private:
    void render();
    void feedComposer();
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
    DskChatComposer *composer_;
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
