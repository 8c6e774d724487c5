#pragma once

#include "chat/composer/phone_composer_parts.h"
#include "chat/pressvoice/pressvoice.h"
#include "core/records/team_profile.h"
#include "ui/theme/ovix_theme.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace orvane {

class DskMentionList;

// Everything the chat page hands its phone composer; a new set whenever any of it changes.
struct PhoneComposerInputs
{
    bool voiceMode = false;
    bool emojiOpen = false;
    bool attachOpen = false;
    bool sending = false;  // a text send runs: "发送" is disabled
    bool sendHeld = false; // no network: "发送" is muted
    QString hintText = QStringLiteral("消息");
    int maxLength = 5000;
    std::function<void()> onToggleVoice;
    std::function<void()> onToggleEmoji;
    std::function<void()> onTogglePlus;
    // "发送" pressed, and the keyboard's Return.
    std::function<void()> onSend;
    std::function<void()> onSubmit;
    // A tap in the field while a panel is open.
    std::function<void()> onFieldTap;
    QList<PhoneAttachEntry> attach;
    QList<TeamMemberInfo> mentionCandidates;
    std::function<void(const TeamMemberInfo &member)> onPickMention;
    std::function<void()> onDismissMentions;
    std::function<QString(const TeamMemberInfo &member)> mentionLabel;
    std::optional<PressvoiceSettings> voice;
};

// The composer of a chat page outside the desktop shell: the mention list, the input row
// (voice toggle, the field or in voice mode the hold-to-talk control, emoji toggle, "发送" or
// plus), and under it the emoji panel or the attach panel. It keeps no message state but the
// text in its field.
class PhoneChatComposer final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;
    static constexpr int kMaxLines = 5;

    explicit PhoneChatComposer(const OvixTheme &theme, QWidget *parent = nullptr);
    ~PhoneChatComposer() override;

    void setInputs(PhoneComposerInputs inputs);
    const PhoneComposerInputs &inputs() const { return inputs_; }
    // The inline emoji panel, made by the host; shown while the emoji panel is open.
    void setEmojiPanel(QWidget *panel);

    QPlainTextEdit *field() const { return field_; }
    QString text() const;
    void setText(const QString &text, int caret = -1);
    int caret() const;
    Pressvoice *holdToTalk() const { return holdToTalk_; }
    PhoneAttachPanel *attachPanel() const { return attach_; }
    QLabel *counter() const { return counter_; }

Q_SIGNALS:
    void inputChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void refresh();
    void refreshDerived();
    void fitFieldHeight();

    const OvixTheme &theme_;
    PhoneComposerInputs inputs_;
    DskMentionList *mentions_;
    PhoneIconButton *voice_;
    QWidget *fieldBox_;
    QPlainTextEdit *field_;
    QLabel *counter_;
    Pressvoice *holdToTalk_ = nullptr;
    QWidget *holdBox_;
    PhoneIconButton *emoji_;
    PhoneSendButton *send_;
    PhoneIconButton *plus_;
    QVBoxLayout *column_;
    QPointer<QWidget> emojiPanel_;
    PhoneAttachPanel *attach_;
    QStringList attachKeys_;
    QStringList mentionKeys_;
};

} // namespace orvane
