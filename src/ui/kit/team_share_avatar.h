#pragma once

#include "ui/theme/ovix_theme.h"
#include "core/records/auth_records.h"
#include "core/records/team_directory_faces.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace orvane {

class CoreClient;

// What a shared team's avatar shows now: its member faces, and the team's own picture
// address when it has one.
struct TeamShareLook
{
    QList<TeamAvatarFace> faces;
    std::optional<QString> imageUrl;

    bool operator==(const TeamShareLook &) const = default;
};

// The avatars of the teams shown on one page (team cards in a chat), which load their member
// faces themselves. Each team is fetched once for the page's life, however often its rows are
// painted: its first look is the name and picture the caller knows, and the fetched team
// replaces it once. A failed fetch keeps the first look; an answer after the page is gone is
// dropped.
class TeamShareAvatars : public QObject
{
    Q_OBJECT
public:
    static constexpr double kSide = 40;
    // Pictures by address, as far as they have arrived; none while one is loading or missing.
    using PictureLookup = std::function<std::optional<QPixmap>(const QString &url)>;

    TeamShareAvatars(std::shared_ptr<CoreClient> client, SessionInfo session, QObject *parent = nullptr);

    // The team's look now; the first ask of a team id starts its one fetch.
    TeamShareLook lookOf(const QString &teamId, const QString &teamName, const std::optional<QString> &avatarUrl);
    // Paints the team's avatar with its badge into the square `box`.
    void paint(QPainter &painter, const QRectF &box, const QString &teamId, const QString &teamName,
               const std::optional<QString> &avatarUrl, const OvixTheme &theme, const PictureLookup &pictures = {});

    // How many team fetches this page has started.
    int fetchesStarted() const { return fetches_; }

Q_SIGNALS:
    // The team arrived and its look changed: whatever shows it paints again.
    void changed(const QString &teamId);

private:
    static QCoro::Task<void> fetch(QPointer<TeamShareAvatars> self, std::shared_ptr<CoreClient> client, QString token,
                                   QString teamId);
    void arrived(const QString &teamId, const TeamProfile &team);
    std::optional<QString> absoluteDisplayUrl(const std::optional<QString> &avatar) const;

    struct Entry
    {
        TeamShareLook look;
        QString givenName;
        std::optional<QString> givenAvatar;
    };

    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    QHash<QString, Entry> teams_;
    int fetches_ = 0;
};

// One shared team's 40-pixel avatar as a widget, keyed "teamCardAvatar-" and the team id: the
// page's look of that team, painted again when the team arrives.
class TeamShareAvatar : public QWidget
{
public:
    TeamShareAvatar(TeamShareAvatars &teams, QString teamId, QString teamName, std::optional<QString> avatarUrl,
                    const OvixTheme &theme, TeamShareAvatars::PictureLookup pictures = {}, QWidget *parent = nullptr);

    TeamShareLook look() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<TeamShareAvatars> teams_;
    QString teamId_;
    QString teamName_;
    std::optional<QString> avatarUrl_;
    OvixTheme theme_;
    TeamShareAvatars::PictureLookup pictures_;
};

} // namespace orvane
