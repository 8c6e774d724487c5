#pragma once

#include "chat/composer/dsk_composer.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace orvane {

struct SkinPalette;
class DskComposerTool;
class DskThumb;
class WinMintSendButton;

// The first desktop composer, written in by the legacy shell's chats: the draft strip, a text
// field of three to eight lines, the emoji and image tools, the counter, the send hint with its
// keycaps and a round send button. It reads the desktop composer's inputs but not the kind, the
// file tool or the mention inputs: the page shows its own mention list above it. Keys go
// through the composers' one key policy, with the same composition grace.
class WinChatComposer final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("winComposer");
    static inline const QString kEmojiKey = QStringLiteral("chatComposerEmoji");

    WinChatComposer(const SkinPalette &palette, Clock &clock = systemClock(), TimerSource &timers = systemTimers(),
                    QWidget *parent = nullptr);
    ~WinChatComposer() override;

    void setInputs(DskComposerInputs inputs);
    const DskComposerInputs &inputs() const { return inputs_; }

    QPlainTextEdit *field() const { return field_; }
    QString text() const;
    void setText(const QString &text, int caret = -1);
    int caret() const;
    QPair<int, int> composingRange() const;

    bool imagesOn() const { return inputs_.imagesEnabled; }
    bool hasPayload() const;
    bool imeActive() const;
    bool canSend() const;

Q_SIGNALS:
    void inputChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void noteComposition(int preeditLength);
    void send();
    void pasteImages(QList<WinComposerImage> images);
    static QCoro::Task<void> pasteNormalized(QPointer<WinChatComposer> self, QList<WinComposerImage> images);
    void refreshDerived();
    void refreshHint();
    void refreshStrip();
    void fitFieldHeight();
    QImage previewFor(const WinComposerImage &image, DskThumb *thumb);

    const SkinPalette &palette_;
    Clock &clock_;
    TimerSource &timers_;
    DskComposerInputs inputs_;

    QScrollArea *strip_;
    QWidget *stripBody_;
    QHBoxLayout *stripRow_;
    QPlainTextEdit *field_;
    DskComposerTool *emojiTool_;
    DskComposerTool *imageTool_;
    QLabel *counter_;
    QWidget *hint_;
    QHBoxLayout *hintRow_;
    QWidget *sendKeys_ = nullptr;
    std::optional<bool> sendKeysFor_; // the state the keycaps were built for
    WinMintSendButton *send_;

    ComposerComposition composition_;
    std::unique_ptr<Timer> graceEnd_;
    QStringList stripKey_;
    QImage fallback_;
    QHash<QString, QImage> previews_;
};

} // namespace orvane
