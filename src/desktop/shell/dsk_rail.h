#pragma once

#include "desktop/shell/dsk_pane.h"

#include <QList>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

class DskDesktopShellState;

inline constexpr int kDskRailWidth = 64;
inline constexpr QRgb kDskRailBackground = 0xFF2A2A2A;
inline constexpr QRgb kDskRailSelected = 0xFF00C375;
inline constexpr QRgb kDskRailIdle = 0xFF646466;

// The count at the top right of a rail button's icon; hidden below 1.
class DskRailBadge final : public QWidget
{
public:
    DskRailBadge(const QString &key, QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont font();
    int count_ = 0;
    QString text_;
};

// One rail button: a 20 icon above a 10 label, 64 by 52, with an optional count badge.
class DskRailButton final : public QWidget
{
public:
    DskRailButton(const QString &key, char16_t glyph, const QString &label, std::function<void()> onClick,
                  QWidget *parent = nullptr);

    void setLook(char16_t glyph, const QString &label, bool selected, int badge);
    bool selected() const { return selected_; }
    int badge() const { return badge_->count(); }
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    char16_t glyph_;
    QString label_;
    std::function<void()> onClick_;
    bool selected_ = false;
    DskRailBadge *badge_;
};

// The user's avatar on the rail: the picture's address is kept, the letter avatar drawn.
class DskRailAvatar final : public QWidget
{
public:
    DskRailAvatar(std::function<void()> onClick, QWidget *parent = nullptr);
    void setFace(const QString &name, const std::optional<QString> &avatarUrl);
    QString name() const { return name_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onClick_;
    QString name_;
    std::optional<QString> avatarUrl_;
};

// The navigation rail: caption drag strip, the user's avatar and the pane buttons.
class DskRail final : public QWidget
{
public:
    DskRail(DskDesktopShellState *state, QWidget *parent = nullptr);
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Slot
    {
        DskRailButton *button;
        std::optional<DskPane> pane; // none: the update button
        char16_t glyph;
    };

    QPointer<DskDesktopShellState> state_;
    DskRailAvatar *avatar_;
    QList<Slot> slots_;
};

} // namespace orvane
