/*
 * Builds the chat settings page: four switches for mute, stick, sound and banner, laid out in one
 * of two ways. A flip goes to ChatSettingsState, and its changed signal brings the values back
 * through render, so the state and not the switch decides what is shown. The page renders once
 * with the initial state and then asks the state to load.
 */
#include "chat/settings/chat_settings_page.h"

#include "ui/kit/dsk_switch.h"
#include "ui/kit/ovix_toast.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Shared by rows, section labels and dividers, so their left edges line up.
constexpr int kSettingsPadding = 16;

// A hairline under a row, indented like the rows' text.
class ChatSettingsDivider : public QWidget
{
public:
    explicit ChatSettingsDivider(QColor colour) : colour_(colour) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Only the left side is indented: at a width of 360 the line starts at 16 and runs 344 to
        // the right edge.
        painter.fillRect(QRect(kSettingsPadding, 0, width() - kSettingsPadding, 1), colour_);
    }

private:
    QColor colour_;
};

} // namespace

ChatSettingsPage::ChatSettingsPage(ChatSettingsParams params, OvixTheme theme, QWidget *parent)
    : QWidget(parent), theme_(std::move(theme)), state_(new ChatSettingsState(std::move(params), this))
{
    setObjectName(QStringLiteral("chatSettingsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ChatSettingsState *state = state_;
    // The handlers capture the state, which is a child of this page, and not the page itself.
    auto flipMute = [state](bool on) { state->setMute(on); };
    auto flipStick = [state](bool on) { state->setStick(on); };
    // Sound and banner share one setter; nullopt stands for the one that was not flipped.
    auto flipSound = [state](bool on) { state->setAlert(on, std::nullopt); };
    auto flipBanner = [state](bool on) { state->setAlert(std::nullopt, on); };
    // Both branches must set all four switch pointers, because render uses them without a null
    // check.
    if (state_->params().profileLayout) {
        banner_ = addSwitch(QStringLiteral("通知栏（横幅）提醒"), QStringLiteral("chatSettingsBanner"), flipBanner);
        addDivider();
        stick_ = addSwitch(QStringLiteral("置顶"), QStringLiteral("chatSettingsStick"), flipStick);
        addDivider();
        sound_ = addSwitch(QStringLiteral("声音"), QStringLiteral("chatSettingsSound"), flipSound);
        addDivider();
        mute_ = addSwitch(QStringLiteral("消息免打扰"), QStringLiteral("chatSettingsMute"), flipMute);
        addDivider();
    } else {
        mute_ = addSwitch(QStringLiteral("免打扰"), QStringLiteral("chatSettingsMute"), flipMute);
        stick_ = addSwitch(QStringLiteral("置顶"), QStringLiteral("chatSettingsStick"), flipStick);
        addSectionLabel(QStringLiteral("提醒"));
        sound_ = addSwitch(QStringLiteral("声音"), QStringLiteral("chatSettingsSound"), flipSound);
        banner_ = addSwitch(QStringLiteral("横幅"), QStringLiteral("chatSettingsBanner"), flipBanner);
    }

    // Connected before load, so a change or toast emitted while loading reaches the page.
    connect(state_, &ChatSettingsState::changed, this, &ChatSettingsPage::render);
    connect(state_, &ChatSettingsState::toast, this,
            [this](const QString &text) { showOvixToast(this, text, theme_); });
    render();
    state_->load();
}

ChatSettingsPage::~ChatSettingsPage() = default;

// The key becomes the object name, by which the switch can be found, while the label is also its
// accessible name. The row owns the switch and carries the side margins.
DskSwitch *ChatSettingsPage::addSwitch(const QString &label, const QString &key, std::function<void(bool)> onFlip)
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(kSettingsPadding, 0, kSettingsPadding, 0);
    auto *toggle = new DskSwitch(label, theme_.colours(), row);
    toggle->setObjectName(key);
    toggle->setAccessibleName(label);
    toggle->setOnChange(std::move(onFlip));
    line->addWidget(toggle);
    layout()->addWidget(row);
    return toggle;
}

void ChatSettingsPage::addDivider()
{
    // Created without a parent; adding it to the layout makes the page its owner.
    layout()->addWidget(new ChatSettingsDivider(theme_.colours().barLine));
}

void ChatSettingsPage::addSectionLabel(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme_.font(OvixTextRole::bodyMedium));
    QPalette palette = label->palette();
    // WindowText is the palette role a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, theme_.colours().textSecondary);
    label->setPalette(palette);
    label->setContentsMargins(kSettingsPadding, kSettingsPadding, kSettingsPadding, 8);
    layout()->addWidget(label);
}

void ChatSettingsPage::render()
{
    // Mute and stick are each disabled while their own busy flag is set; sound and banner have no
    // such flag here and stay as they are. This runs on every changed signal, so it only copies
    // state to the switches.
    mute_->setValue(state_->muted());
    mute_->setEnabled(!state_->muteBusy());
    stick_->setValue(state_->stick());
    stick_->setEnabled(!state_->stickBusy());
    sound_->setValue(state_->alerts().sound);
    banner_->setValue(state_->alerts().banner);
}

} // namespace orvane

#include "moc_chat_settings_page.cpp"
