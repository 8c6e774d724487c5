#pragma once

#include "ui/theme/ovix_theme.h"
#include "core/records/team_lock.h"
#include "core/base/time_source.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QRectF>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

namespace orvane {

// What a team's level badge shows. Modes are the server's texts: "name", "icon_only",
// "name_icon"; "icon_only" without an icon counts as "name".
struct TeamLevelBadgeParts
{
    QString name;
    QString iconUrl;
    bool showIcon = false;
    bool showName = false;
    bool empty() const { return !showIcon && !showName; }
    bool operator==(const TeamLevelBadgeParts &) const = default;
};
TeamLevelBadgeParts teamLevelBadgeParts(const QString &levelName, const QString &mode, const std::optional<QString> &iconUrl);

// The chip of a locked team; none for a team that is not banned or frozen.
struct TeamLockChip
{
    QString text;
    QColor colour;
    bool operator==(const TeamLockChip &) const = default;
};
std::optional<TeamLockChip> teamLockChip(TeamLockState state);

class TeamLevelBadge : public QWidget
{
public:
    static constexpr int kIconSide = 18;
    static constexpr int kGap = 4;

    TeamLevelBadge(const OvixTheme &theme, const QString &levelName, const QString &mode,
                   const std::optional<QString> &iconUrl, QWidget *parent = nullptr);

    const TeamLevelBadgeParts &parts() const { return parts_; }
    // The caller loads the icon; a failed load shows the level name in its place.
    void setIcon(const QPixmap &icon);
    void setIconFailed();
    QSize sizeHint() const override;

    // The icon and the name from the left, as laid out now (heights are the row's).
    struct Piece
    {
        bool text = false;
        QRectF rect;
    };
    QList<Piece> pieces() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:

    OvixTheme theme_;
    TeamLevelBadgeParts parts_;
    QPixmap icon_;
    bool iconFailed_ = false;
};

class TeamLockBadge : public QWidget
{
public:
    TeamLockBadge(const OvixTheme &theme, TeamLockState state, const QString &key, QWidget *parent = nullptr);

    const std::optional<TeamLockChip> &chip() const { return chip_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont chipFont() const;

    OvixTheme theme_;
    std::optional<TeamLockChip> chip_;
};

// The line under a locked team's name that says why its members cannot speak.
class TeamLockNotice : public QLabel
{
public:
    TeamLockNotice(const OvixTheme &theme, TeamLockState state, std::optional<Instant> frozenUntil,
                   QWidget *parent = nullptr);
};

} // namespace orvane
