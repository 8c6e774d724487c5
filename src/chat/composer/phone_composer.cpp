/*
 * Lays out a chat input row with the mention list above it and the emoji or attach panel below,
 * and turns clicks and keys into the host's callbacks. The host owns the modes: setInputs()
 * replaces inputs_ as a whole and refresh() brings the widgets in line, so a toggle button changes
 * nothing until new inputs arrive. A change of text runs refreshDerived(), which swaps send and
 * plus, updates the counter and fits the field's height, and then emits inputChanged(). Keys and
 * taps meant for the field pass through eventFilter() first.
 */
#include "chat/composer/phone_composer.h"

#include "chat/composer/dsk_composer_parts.h"
#include "ui/theme/app_colors.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace orvane {

// The theme is kept by reference and must outlive the composer. The widgets are all made before
// the refresh() at the end, which reads them.
PhoneChatComposer::PhoneChatComposer(const OvixTheme &theme, QWidget *parent) : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("phoneComposer"));
    const SkinPalette &colours = theme_.colours();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    mentions_ = new DskMentionList(colours, this);
    mentions_->setObjectName(QStringLiteral("chatMentionList"));
    mentions_->hide();
    column_->addWidget(mentions_);

    auto *rowBox = new QWidget(this);
    rowBox->setMinimumHeight(kRowHeight);
    auto *row = new QHBoxLayout(rowBox);
    // The 6 above and below a button 44 high make up kRowHeight, 56.
    row->setContentsMargins(6, 6, 8, 6);
    row->setSpacing(4);
    voice_ = new PhoneIconButton(PhoneComposerMark::voice, QSize(44, 44), colours, rowBox);
    voice_->setObjectName(QStringLiteral("chatComposerVoice"));
    voice_->setToolTip(QStringLiteral("语音"));
    voice_->setAccessibleName(QStringLiteral("语音"));
    // Bottom alignment keeps the buttons beside the last line while the field grows.
    row->addWidget(voice_, 0, Qt::AlignBottom);

    fieldBox_ = new QWidget(rowBox);
    auto *fieldColumn = new QVBoxLayout(fieldBox_);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(0);
    field_ = new QPlainTextEdit(fieldBox_);
    field_->setObjectName(QStringLiteral("chatComposerField"));
    field_->setAccessibleName(QStringLiteral("消息"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setTabChangesFocus(true);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setFont(theme_.font(OvixTextRole::bodyLarge));
    QPalette fieldPalette = field_->palette();
    fieldPalette.setColor(QPalette::Base, colours.softFill);
    fieldPalette.setColor(QPalette::Text, colours.textPrimary);
    fieldPalette.setColor(QPalette::PlaceholderText, colours.textHint);
    field_->setPalette(fieldPalette);
    field_->document()->setDocumentMargin(8);
    // Key events arrive at the field but mouse presses at its viewport, so both are watched.
    field_->installEventFilter(this);
    field_->viewport()->installEventFilter(this);
    fieldColumn->addWidget(field_);
    counter_ = new QLabel(fieldBox_);
    counter_->setObjectName(QStringLiteral("chatComposerCount"));
    counter_->setFont(theme_.font(OvixTextRole::labelSmall));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter_->hide();
    fieldColumn->addWidget(counter_);
    row->addWidget(fieldBox_, 1, Qt::AlignBottom);

    holdBox_ = new QWidget(rowBox);
    auto *holdColumn = new QVBoxLayout(holdBox_);
    holdColumn->setContentsMargins(0, 0, 0, 0);
    holdBox_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    holdBox_->hide();
    row->addWidget(holdBox_, 1, Qt::AlignBottom);

    emoji_ = new PhoneIconButton(PhoneComposerMark::emoji, QSize(36, 44), colours, rowBox);
    emoji_->setObjectName(QStringLiteral("chatComposerEmoji"));
    emoji_->setToolTip(QStringLiteral("表情"));
    emoji_->setAccessibleName(QStringLiteral("表情"));
    row->addWidget(emoji_, 0, Qt::AlignBottom);
    send_ = new PhoneSendButton(colours, rowBox);
    send_->setObjectName(QStringLiteral("chatComposerSend"));
    send_->setFont(theme_.font(OvixTextRole::labelLarge));
    send_->hide();
    row->addWidget(send_, 0, Qt::AlignBottom);
    plus_ = new PhoneIconButton(PhoneComposerMark::plus, QSize(36, 44), colours, rowBox);
    plus_->setObjectName(QStringLiteral("chatComposerPlus"));
    plus_->setToolTip(QStringLiteral("更多"));
    plus_->setAccessibleName(QStringLiteral("更多"));
    row->addWidget(plus_, 0, Qt::AlignBottom);
    column_->addWidget(rowBox);

    attach_ = new PhoneAttachPanel(theme_, this);
    attach_->hide();
    column_->addWidget(attach_);

    // The callbacks are copied before they run: what they do may hand in new inputs.
    connect(voice_, &QAbstractButton::clicked, this, [this] {
        if (auto run = inputs_.onToggleVoice)
            run();
    });
    connect(emoji_, &QAbstractButton::clicked, this, [this] {
        if (auto run = inputs_.onToggleEmoji)
            run();
    });
    connect(plus_, &QAbstractButton::clicked, this, [this] {
        if (auto run = inputs_.onTogglePlus)
            run();
    });
    connect(send_, &QAbstractButton::clicked, this, [this] {
        if (auto run = inputs_.onSend)
            run();
    });
    // The index counts the cells, which were made from inputs_.attach in the same order. The
    // action is read at the click, so new actions under unchanged keys need no new cells.
    connect(attach_, &PhoneAttachPanel::triggered, this, [this](int index) {
        if (index < 0 || index >= inputs_.attach.size())
            return;
        if (auto run = inputs_.attach.at(index).action)
            run();
    });
    // The derived state is updated first, so a listener to inputChanged() finds buttons, counter
    // and height matching the text.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        refreshDerived();
        Q_EMIT inputChanged();
    });
    connect(field_, &QPlainTextEdit::cursorPositionChanged, this, &PhoneChatComposer::inputChanged);
    refresh();
}

// The field is a child, and QWidget deletes children only after this body has run and the members
// are gone. The filters come off while what eventFilter() reads still exists.
PhoneChatComposer::~PhoneChatComposer()
{
    field_->removeEventFilter(this);
    field_->viewport()->removeEventFilter(this);
}

void PhoneChatComposer::setInputs(PhoneComposerInputs inputs)
{
    inputs_ = std::move(inputs);
    refresh();
}

// The layout makes the panel a child of the composer and places it right above the attach panel.
// If the panel is deleted elsewhere, the QPointer turns null and refresh() skips it.
void PhoneChatComposer::setEmojiPanel(QWidget *panel)
{
    if (emojiPanel_ == panel)
        return;
    emojiPanel_ = panel;
    if (panel) {
        column_->insertWidget(column_->indexOf(attach_), panel);
        panel->setVisible(inputs_.emojiOpen);
    }
}

QString PhoneChatComposer::text() const { return field_->toPlainText(); }

void PhoneChatComposer::setText(const QString &text, int caret)
{
    // setPlainText() resets the caret and the undo history, so an equal text is left alone.
    // Another text emits inputChanged() before the caret below is placed.
    if (field_->toPlainText() != text)
        field_->setPlainText(text);
    QTextCursor cursor = field_->textCursor();
    // Valid positions run from 0 to size(), which is behind the last character. Anything else
    // means the end: for a text of length 2, both -1 and 5 give 2.
    cursor.setPosition(caret >= 0 && caret <= text.size() ? caret : int(text.size()));
    field_->setTextCursor(cursor);
}

int PhoneChatComposer::caret() const { return field_->textCursor().position(); }

void PhoneChatComposer::refresh()
{
    const bool voiceOffered = inputs_.voice && inputs_.voice->controller;
    voice_->setVisible(voiceOffered);
    // voiceMode counts only when voice settings with a controller were handed in; otherwise the
    // text field stays.
    const bool voiceMode = voiceOffered && inputs_.voiceMode;
    voice_->setMark(voiceMode ? PhoneComposerMark::keyboard : PhoneComposerMark::voice);
    voice_->setActive(voiceMode);
    if (voiceMode) {
        // Made on first use and then kept. Leaving voice mode only hides it with holdBox_, and
        // coming back hands it the current settings.
        if (!holdToTalk_) {
            holdToTalk_ = new Pressvoice(*inputs_.voice, theme_, holdBox_);
            holdToTalk_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
            holdBox_->layout()->addWidget(holdToTalk_);
        } else {
            holdToTalk_->setSettings(*inputs_.voice);
        }
    }
    fieldBox_->setVisible(!voiceMode);
    holdBox_->setVisible(voiceMode);
    field_->setPlaceholderText(inputs_.hintText);
    // Read-only stops typing but not setText(), so emoji can still be put into the text from
    // outside.
    field_->setReadOnly(inputs_.emojiOpen);
    emoji_->setMark(inputs_.emojiOpen ? PhoneComposerMark::keyboard : PhoneComposerMark::emoji);

    mentions_->setVisible(!inputs_.mentionCandidates.isEmpty());
    QStringList mentionKeys;
    for (const TeamMemberInfo &member : inputs_.mentionCandidates)
        mentionKeys.append(member.accid);
    // Rows are rebuilt only for another list: a pick runs inside one of them.
    if (!mentionKeys.isEmpty() && mentionKeys != mentionKeys_) {
        // Without a mentionLabel the rows show the accid.
        const auto label = inputs_.mentionLabel ? inputs_.mentionLabel
                                                : std::function<QString(const TeamMemberInfo &)>(
                                                      [](const TeamMemberInfo &member) { return member.accid; });
        // The callback is looked up at the pick, so rows kept from earlier inputs still reach the
        // newest onPickMention.
        mentions_->setMembers(inputs_.mentionCandidates, -1, label, [this](const TeamMemberInfo &member) {
            if (auto run = inputs_.onPickMention)
                run(member);
        });
    }
    // Stored even when empty, so a list that closes and opens again with the same members is
    // rebuilt: [a, b], [], [a, b] builds twice, while [a, b], [a, b] builds once.
    mentionKeys_ = mentionKeys;

    QStringList keys;
    for (const PhoneAttachEntry &entry : inputs_.attach)
        keys.append(entry.key);
    if (keys != attachKeys_) {
        attachKeys_ = keys;
        attach_->setEntries(inputs_.attach);
    }
    attach_->setVisible(inputs_.attachOpen);
    if (emojiPanel_)
        emojiPanel_->setVisible(inputs_.emojiOpen);
    refreshDerived();
}

void PhoneChatComposer::refreshDerived()
{
    // Blanks alone are no input. For two spaces plus stays on show, yet the counter gets the
    // untrimmed text and reads 2/5000 at the default limit.
    const bool hasInput = !text().trimmed().isEmpty();
    send_->setVisible(hasInput);
    // sending blocks the click. sendHeld changes only the look, so a click still reaches onSend.
    send_->setEnabled(!inputs_.sending);
    send_->setMuted(inputs_.sendHeld);
    plus_->setVisible(!hasInput);
    const PhoneComposerCounter counter = phoneComposerCounter(text(), inputs_.maxLength);
    counter_->setVisible(counter.shown);
    counter_->setText(counter.text);
    QPalette counterPalette = counter_->palette();
    const SkinPalette &colours = theme_.colours();
    counterPalette.setColor(QPalette::WindowText, counter.over ? colours.danger : colours.textSecondary);
    counter_->setPalette(counterPalette);
    fitFieldHeight();
}

void PhoneChatComposer::fitFieldHeight()
{
    // 1 to 5 lines; beyond that the field scrolls.
    const int lineHeight = field_->fontMetrics().lineSpacing();
    int lines = 0;
    // Adds up wrapped lines, not just paragraphs. A block that is not laid out yet reports no
    // lines and counts as one.
    for (QTextBlock block = field_->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = qBound(1, lines, kMaxLines);
    const int margin = int(field_->document()->documentMargin() * 2);
    // Example: with a line height of 20 and the margin of 8 on both sides, three lines give 3 * 20
    // + 16 + 2 = 78. Seven lines are cut to five and give 118.
    field_->setFixedHeight(lines * lineHeight + margin + 2);
    // lines is already cut to kMaxLines, so this also covers longer texts. With exactly five lines
    // the bar shows only if they do not fit.
    field_->setVerticalScrollBarPolicy(lines >= kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// True means the key is used up and does not reach the field; false lets it go on.
bool PhoneChatComposer::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Escape closes an open mention list and leaves the text alone; otherwise the page has it.
        if (!inputs_.mentionCandidates.isEmpty() && inputs_.onDismissMentions) {
            auto run = inputs_.onDismissMentions;
            run();
            return true;
        }
        return false;
    }
    // Shift+Return goes on to the field, which starts a new line. Plain Return is used up even
    // without an onSubmit, so it adds no line.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
        if (auto run = inputs_.onSubmit)
            run();
        return true;
    }
    return false;
}

bool PhoneChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    // Qt sends ShortcutOverride before it tries shortcuts. Accepting it makes Escape arrive as an
    // ordinary KeyPress, so handleKey() can close the mention list before a shortcut on the page
    // takes the key.
    if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !inputs_.mentionCandidates.isEmpty()) {
            event->accept();
            return true;
        }
    }
    // The press is not used up: after the callback it goes on to the field, which places the
    // caret.
    if (watched == field_->viewport() && event->type() == QEvent::MouseButtonPress &&
        (inputs_.emojiOpen || inputs_.attachOpen)) {
        if (auto run = inputs_.onFieldTap)
            run();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane

#include "moc_phone_composer.cpp"
