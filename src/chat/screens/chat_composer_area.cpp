#include "chat/screens/chat_composer_area.h"

#include "chat/composer/dsk_composer.h"
#include "chat/composer/ovix_emoji_picker.h"
#include "chat/composer/win_emoji_popover.h"
#include "chat/screens/chat_page_state.h"
#include "chat/widgets/chat_quote_bar.h"
#include "contacts/person_name_book.h"
#include "core/team_lock.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kBannerHeight = 56;
constexpr int kTextLimit = 5000;

// A widget on the composer background with a hairline along its top.
class ChatComposerSurface final : public QWidget
{
public:
    ChatComposerSurface(const SkinPalette &colours, QWidget *parent) : QWidget(parent), colours_(colours) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), colours_.surface);
        painter.fillRect(QRect(0, 0, width(), 1), colours_.divider);
    }

private:
    const SkinPalette &colours_;
};

} // namespace

ChatComposerArea::ChatComposerArea(ChatPageState &state, OvixTheme theme, QWidget *parent)
    : QWidget(parent), state_(state), theme_(std::move(theme)), picker_(PersonNameBook::instance())
{
    setObjectName(QStringLiteral("chatComposerArea"));
    const SkinPalette &colours = theme_.colours();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    banner_ = new QLabel(this);
    banner_->setTextFormat(Qt::PlainText);
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setFixedHeight(kBannerHeight);
    banner_->setFont(theme_.font(OvixTextRole::bodyMedium));
    QPalette bannerPalette = banner_->palette();
    bannerPalette.setColor(QPalette::WindowText, colours.textSecondary);
    banner_->setPalette(bannerPalette);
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
    composer_ = new DskChatComposer(colours, systemClock(), systemTimers(), column_);
    composer_->setObjectName(kComposerKey);
    column->addWidget(composer_);
    outer->addWidget(column_);

    connect(composer_, &DskChatComposer::inputChanged, this, &ChatComposerArea::onComposerInput);
    connect(&state_, &ChatPageState::inputChanged, this, &ChatComposerArea::followPageInput);
    connect(&state_, &ChatPageState::composerCleared, this, &ChatComposerArea::followPageInput);
    connect(&state_, &ChatPageState::changed, this, &ChatComposerArea::render);
    render();
}

ChatComposerArea::~ChatComposerArea()
{
    if (popover_)
        popover_->deleteLater();
}

std::pair<QString, QString> ChatComposerArea::blockedBanner() const
{
    if (state_.teamWriteBlocked()) {
        switch (state_.teamLock()) {
        case TeamLockState::Banned:
            return {QStringLiteral("chatComposerLocked"), QStringLiteral("该群已被管理员封禁，成员无法发言")};
        case TeamLockState::Deleted:
            return {QStringLiteral("chatComposerLocked"), QStringLiteral("群已删除")};
        default:
            return {QStringLiteral("chatComposerLocked"), QStringLiteral("该群已被冻结，成员暂时无法发言")};
        }
    }
    if (state_.selfChatBanned() || state_.muteAllBlocked())
        return {QStringLiteral("chatComposerMuted"), state_.muteNotice()};
    return {QStringLiteral("chatComposerSpeakWindow"),
            state_.speakWindowNotice().value_or(QStringLiteral("当前不在发言时段"))};
}

void ChatComposerArea::render()
{
    const bool blocked = state_.outgoingBlocked();
    banner_->parentWidget()->setVisible(blocked);
    column_->setVisible(!blocked);
    if (blocked) {
        const auto [key, text] = blockedBanner();
        banner_->setObjectName(key);
        banner_->setToolTip(text);
        banner_->setText(banner_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(80, width() - 32)));
        if (emojiOpen_)
            closeEmojiPopover();
        return;
    }
    offline_->setVisible(state_.sendHeld());
    quoteBar_->setVisible(state_.quoteBarShown());
    if (state_.pendingQuote())
        quoteBar_->setQuote(*state_.pendingQuote());
    const QList<TeamMemberInfo> members = state_.team() ? state_.team()->members : QList<TeamMemberInfo>();
    picker_.setMembers(members, state_.params().session.accid);
    feedComposer();
}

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
        if (self && self->emojiOpen_)
            self->closeEmojiPopover();
    };
    // Pictures and files wait for the media road; until then the composer sends text only.
    inputs.imagesEnabled = false;
    inputs.busy = state_.sending() || desktopSending_;
    inputs.sendHeld = state_.sendHeld();
    inputs.emojiOpen = emojiOpen_;
    inputs.emojiAnchorKey = kEmojiAnchorKey;
    inputs.hintText = state_.sendHeld() ? QStringLiteral("当前无网络") : QStringLiteral("消息");
    inputs.maxLength = kTextLimit;
    inputs.mentionCandidates = picker_.showList() ? picker_.shownCandidates() : QList<TeamMemberInfo>();
    inputs.onPickMention = [self](const TeamMemberInfo &member) {
        if (!self)
            return;
        const std::optional<ChatMentionEdit> edit =
            self->picker_.pick(member, self->composer_->text(), self->composer_->caret());
        if (edit)
            self->composer_->setText(edit->text, edit->caret);
    };
    inputs.onDismissMentions = [self] {
        if (self && self->picker_.dismiss())
            self->feedComposer();
    };
    inputs.mentionLabel = [self](const TeamMemberInfo &member) {
        return self ? self->picker_.labelOf(member) : QString();
    };
    composer_->setInputs(std::move(inputs));
}

void ChatComposerArea::onComposerInput()
{
    if (!followingPage_)
        state_.setInput(composer_->text());
    const QPair<int, int> composing = composer_->composingRange();
    if (picker_.onInputChanged(composer_->text(), composer_->caret(), composing.first, composing.second))
        feedComposer();
}

void ChatComposerArea::followPageInput()
{
    if (composer_->text() == state_.input())
        return;
    followingPage_ = true;
    composer_->setText(state_.input());
    followingPage_ = false;
}

QCoro::Task<void> ChatComposerArea::sendFromDesktop()
{
    if (desktopSending_ || state_.sending())
        co_return;
    if (state_.sendHeld()) {
        Q_EMIT state_.snack(QStringLiteral("当前无网络"));
        co_return;
    }
    if (state_.outgoingBlocked()) {
        state_.showTeamLockedHint();
        co_return;
    }
    if (composer_->imeActive())
        co_return;
    const QString text = composer_->text();
    if (text.trimmed().isEmpty())
        co_return;
    if (text.size() > kTextLimit) {
        Q_EMIT state_.snack(QStringLiteral("文本消息上限 5000 字符"));
        co_return;
    }
    QPointer<ChatComposerArea> self(this);
    desktopSending_ = true;
    feedComposer();
    state_.setInput(text);
    auto sending = state_.send();
    co_await sending;
    if (!self)
        co_return;
    desktopSending_ = false;
    feedComposer();
}

void ChatComposerArea::toggleEmojiPanel()
{
    if (state_.outgoingBlocked()) {
        state_.showTeamLockedHint();
        return;
    }
    if (emojiOpen_) {
        closeEmojiPopover();
        return;
    }
    emojiOpen_ = true;
    feedComposer();
    syncEmojiPopover();
}

void ChatComposerArea::closeEmojiPopover()
{
    if (popover_)
        popover_->hide();
    if (emojiOpen_) {
        emojiOpen_ = false;
        feedComposer();
    }
}

void ChatComposerArea::insertEmoji(const QString &emoji)
{
    QPlainTextEdit *field = composer_->field();
    QTextCursor cursor = field->textCursor();
    cursor.insertText(emoji);
    field->setTextCursor(cursor);
}

void ChatComposerArea::syncEmojiPopover()
{
    QWidget *overlay = window();
    if (!overlay || !emojiOpen_)
        return;
    if (!popover_) {
        QPointer<ChatComposerArea> self(this);
        OvixEmojiPickerInputs pickerInputs;
        pickerInputs.onEmoji = [self](QString emoji) {
            if (!self)
                return;
            self->insertEmoji(emoji);
            self->closeEmojiPopover();
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->composer_->field()->setFocus();
            });
        };
        auto *panel = new OvixEmojiPicker(pickerInputs, theme_.colours());
        popover_ = new WinEmojiPopover(
            kEmojiAnchorKey, kComposerKey,
            [self] {
                if (self)
                    self->closeEmojiPopover();
            },
            panel, overlay, theme_.colours());
    }
    popover_->setGeometry(overlay->rect());
    popover_->rebuild();
    popover_->show();
    popover_->raise();
}

} // namespace orvane
