#pragma once

#include "core/records/team_directory_faces.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class OvixButton;
class OvixTheme;

// The cards are drawn light whatever the skin.
const OvixTheme &dskCardTheme();

inline constexpr QRgb kDskCardGrey = 0xFF8A8A8F;
inline constexpr QRgb kDskCardInk = 0xFF191919;
inline constexpr QRgb kDskCardDivider = 0xFFEDEDED;

// A plain-text label of the cards.
QLabel *dskCardLabel(const QString &text, const QString &key, int pixelSize, QRgb colour, bool bold = false);

// A face of the cards: a person's face, or a team's tiles when `team` is given.
class DskCardFace final : public QWidget
{
public:
    DskCardFace(const QString &name, const QString &seed, int side, std::optional<QList<TeamAvatarFace>> team = {},
                QWidget *parent = nullptr);

    // A person's picture, drawn instead of the letter once it arrived.
    void setPictureUrl(std::optional<QString> url);
    const std::optional<QString> &pictureUrl() const { return url_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString name_;
    QString seed_;
    std::optional<QString> url_;
    std::optional<QList<TeamAvatarFace>> team_;
};

// A clickable row 44 high: label, a grey value when there is one, a chevron, a divider below.
class DskCardRow final : public QWidget
{
public:
    DskCardRow(const QString &label, const QString &key, std::optional<QString> value, const QString &valueKey,
               std::function<void()> onClick, std::optional<QRgb> labelColour = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> onClick_;
};

// The foot's full-width "发送消息" (key "dsk-card-message"), 40 high, enabled by its action.
OvixButton *dskCardMessageButton();

// A line of the list with a divider below.
QWidget *dskCardLine(QWidget *content, int height = 0);

// The five switches of a card's chat settings, in their order on the card.
enum class DskCardSwitch { banner, pin, sound, mute, hidden };
inline constexpr int kDskCardSwitchCount = 5;
struct DskCardSwitches
{
    bool values[kDskCardSwitchCount] = {true, false, true, false, false};

    bool operator==(const DskCardSwitches &) const = default;
};
// The key (after the card's prefix) and the label of a switch.
QString dskCardSwitchKey(DskCardSwitch which);
QString dskCardSwitchLabel(DskCardSwitch which);

// The bar of a card: back button (tooltip "返回") and title.
QWidget *dskCardBar(const QString &title, const QString &backKey, const QString &titleKey, std::function<void()> onBack);

// The page of a card: bar, scrolling list, foot, on white. The list is rebuilt by `fill`.
class DskCardPage : public QWidget
{
public:
    explicit DskCardPage(QWidget *bar, QWidget *parent = nullptr);

    void setFoot(QWidget *foot);

    // Empties the list and lets `fill` add to the new one, keeping the scroll position.
    void refill(const std::function<void(QVBoxLayout *column)> &fill);
    QWidget *list() const;
    // In a dialog the page fills the dialog's height rather than following its content.
    void setFillHeight(int height);
    QSize sizeHint() const override;
    // On the stage: Esc runs this, ahead of the window's own Esc binding.
    void setOnEscape(std::function<void()> onEscape);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A press anywhere on the card stays on the card (a dialog's veil closes on the rest).
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QScrollArea *scroll_;
    QVBoxLayout *footLine_;
    QWidget *content_ = nullptr;
    std::function<void()> onEscape_;
    int fillHeight_ = 0;
};

} // namespace orvane
