#pragma once

#include "app/theme/ovix_theme.h"
#include "chat/chat_mention.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace orvane {

class ChatPageState;
class ChatQuoteBar;
class DskChatComposer;
class WinEmojiPopover;

// The composer area of a desktop chat page: the banner that replaces everything while the
// write gate is closed, else the offline line, the quote bar and the desktop composer with its
// emoji popover and mention list. It keeps the composer's text and the page's input in step
// and runs the composer's send through the page's send road.
class ChatComposerArea final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kComposerKey = QStringLiteral("dskComposer");
    static inline const QString kEmojiAnchorKey = QStringLiteral("dskComposerEmojiAnchor");

    ChatComposerArea(ChatPageState &state, OvixTheme theme, QWidget *parent = nullptr);
    ~ChatComposerArea() override;

    DskChatComposer *composer() const { return composer_; }
    bool emojiOpen() const { return emojiOpen_; }
    bool desktopSending() const { return desktopSending_; }

    // The composer's send button and send chord. Refusals end in a snack; never fails.
    QCoro::Task<void> sendFromDesktop();
    void toggleEmojiPanel();
    void closeEmojiPopover();
    void insertEmoji(const QString &emoji);

private:
    void render();
    void feedComposer();
    void onComposerInput();
    void followPageInput();
    void syncEmojiPopover();
    // The banner text and key while the write gate is closed.
    std::pair<QString, QString> blockedBanner() const;

    ChatPageState &state_;
    OvixTheme theme_;
    QLabel *banner_;
    QWidget *column_;
    QLabel *offline_;
    ChatQuoteBar *quoteBar_;
    DskChatComposer *composer_;
    ChatMentionPicker picker_;
    QPointer<WinEmojiPopover> popover_;
    bool emojiOpen_ = false;
    bool desktopSending_ = false;
    bool followingPage_ = false;
};

} // namespace orvane
