#pragma once

#include "chat/composer/dsk_composer_rules.h"
#include "chat/composer/win_composer_draft.h"
#include "chat/composer/win_composer_keys.h"
#include "chat/pressvoice/pressvoice.h"
#include "core/records/team_profile.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

struct SkinPalette;
class DskComposerTool;
class DskMentionList;
class DskSendButton;
class DskThumb;

// Everything the chat page hands its desktop composer; the page hands a new set whenever any
// of it changes. The composer keeps no message state but the text in its field.
struct DskComposerInputs
{
    QList<WinComposerImage> images;
    QList<WinComposerFile> files;
    std::function<void()> onSend;
    std::function<void()> onToggleEmoji;
    std::function<void()> onPickImages;
    std::function<void()> onPickFiles;
    // The video tool; hidden when unset.
    std::function<void()> onPickVideo;
    // The common phrases tool; hidden when unset.
    std::function<void()> onPickPhrases;
    // The location tool; hidden when unset.
    std::function<void()> onPickLocation;
    std::function<void(const QString &id)> onRemoveImage;
    std::function<void(const QString &id)> onRemoveFile;
    std::function<void(const QList<WinComposerImage> &images)> onPasteImages;
    WinComposerKind kind = WinComposerKind::richeditor;
    bool imagesEnabled = true;
    bool busy = false;     // a text or draft send is running
    bool sendHeld = false; // no network
    bool emojiOpen = false;
    QString emojiAnchorKey; // the object name the emoji popover finds the tool by; empty: none
    bool readOnly = false;
    QString hintText = QStringLiteral("消息");
    int maxLength = 5000;
    std::function<void()> onFieldTap;
    // Reads the clipboard's images at once; none where images are off.
    std::function<QList<WinComposerImage>()> readClipboardImages;
    // The mention list: the candidates while the page shows them (empty to hide it), what a
    // pick and a dismissal do, and the label of a candidate.
    QList<TeamMemberInfo> mentionCandidates;
    std::function<void(const TeamMemberInfo &member)> onPickMention;
    std::function<void()> onDismissMentions;
    std::function<QString(const TeamMemberInfo &member)> mentionLabel;
    // Hold-to-talk: with a controller the voice tool shows, and voice mode puts the control in
    // place of the field. The composer fills in the text replacement itself and goes back to the
    // keyboard before the transcribed callback runs.
    std::optional<PressvoiceSettings> voice;
};

// The control the user types and sends in, in a desktop chat: mention list, draft strip, text
// field, tool row with counter and send button. Keys go through the composers' one key policy;
// Ctrl+V pastes clipboard images into the draft (through the page) or text into the field; an
// Enter that confirms an input-method composition, or comes within 150 ms of it, never sends.
class DskChatComposer final : public QWidget
{
    Q_OBJECT
public:
    DskChatComposer(const SkinPalette &palette, Clock &clock = systemClock(), TimerSource &timers = systemTimers(),
                    QWidget *parent = nullptr);
    ~DskChatComposer() override;

    void setInputs(DskComposerInputs inputs);
    const DskComposerInputs &inputs() const { return inputs_; }

    // The text field: its text is the composer text, its focus the composer's keyboard focus.
    QPlainTextEdit *field() const { return field_; }
    QString text() const;
    // Replaces the text; the caret goes to `caret`, or to the end when that is out of range.
    void setText(const QString &text, int caret = -1);
    int caret() const;
    // The running composition as a range at the caret ([caret, caret + its length)); the
    // composed text is not yet part of text(). (-1, -1) while none runs.
    QPair<int, int> composingRange() const;

    bool imagesOn() const;
    bool hasPayload() const;
    bool imeActive() const;
    bool canSend() const;
    int mentionIndex() const { return mentionIndex_; }

    // Voice mode: the hold-to-talk control instead of the text field.
    bool voiceMode() const { return voiceMode_; }
    void setVoiceMode(bool on);
    Pressvoice *holdToTalk() const { return holdToTalk_; }

Q_SIGNALS:
    // The text, the caret or the composition changed: what a mention picker follows.
    void inputChanged();
    void voiceModeChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    bool handleMentionKey(QKeyEvent *event);
    void noteComposition(int preeditLength);
    void sendFromKeyboard();
    void pasteImages(QList<WinComposerImage> images);
    static QCoro::Task<void> pasteNormalized(QPointer<DskChatComposer> self, QList<WinComposerImage> images);
    void refreshDerived();
    void refreshMentions();
    void refreshStrip(bool force);
    void fitFieldHeight();
    bool voiceAvailable() const;
    void refreshVoice();
    PressvoiceSettings holdToTalkSettings() const;
    QImage previewFor(const WinComposerImage &image, DskThumb *thumb);

    const SkinPalette &palette_;
    Clock &clock_;
    TimerSource &timers_;
    DskComposerInputs inputs_;

    DskMentionList *mentions_;
    QScrollArea *strip_;
    QWidget *stripBody_;
    QHBoxLayout *stripRow_;
    QPlainTextEdit *field_;
    QWidget *emojiAnchor_;
    DskComposerTool *emojiTool_;
    DskComposerTool *imageTool_;
    DskComposerTool *fileTool_;
    DskComposerTool *videoTool_;
    DskComposerTool *phrasesTool_;
    DskComposerTool *locationTool_;
    DskComposerTool *voiceTool_;
    QVBoxLayout *column_;
    Pressvoice *holdToTalk_ = nullptr;
    bool voiceMode_ = false;
    QLabel *counter_;
    DskSendButton *send_;

    ComposerComposition composition_;
    std::unique_ptr<Timer> graceEnd_; // redraws once the grace has passed
    int mentionIndex_ = 0;
    QStringList stripKey_;
    QImage fallback_;
    QHash<QString, QImage> previews_; // by image id
};

} // namespace orvane
