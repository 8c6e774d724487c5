/*
 * Keeps one look per team id and paints avatars from it. lookOf() returns the stored look, or
 * makes a first one from the caller's name and picture and starts a coroutine that fetches the
 * team. arrived() puts the answer into the same entry and emits changed(), on which the widgets of
 * that team repaint and read the new look. Widgets that show the same team through one
 * TeamShareAvatars therefore share one entry and one fetch.
 */
#include "ui/kit/team_share_avatar.h"

#include "ui/kit/avatar_painter.h"
#include "core/api/core_client.h"

#include <QPainter>
#include <cmath>

namespace orvane {

TeamShareAvatars::TeamShareAvatars(std::shared_ptr<CoreClient> client, SessionInfo session, QObject *parent)
    : QObject(parent), client_(std::move(client)), session_(std::move(session))
{
}

std::optional<QString> TeamShareAvatars::absoluteDisplayUrl(const std::optional<QString> &avatar) const
{
    // No path means no address; without a client the path is returned as it is, not made absolute.
    const std::optional<QString> path = displayAvatarPath(avatar);
    if (!path || !client_)
        return path;
    return client_->absoluteUrl(*path);
}

TeamShareLook TeamShareAvatars::lookOf(const QString &teamId, const QString &teamName,
                                       const std::optional<QString> &avatarUrl)
{
    // A hit ignores the name and picture passed in, so the values of the first caller for a team
    // id stay in use.
    if (const auto found = teams_.constFind(teamId); found != teams_.constEnd())
        return found->look;
    Entry entry;
    entry.look.faces = {TeamAvatarFace{teamName, std::nullopt}};
    entry.look.imageUrl = absoluteDisplayUrl(avatarUrl);
    entry.givenName = teamName;
    entry.givenAvatar = avatarUrl;
    // Inserted before the fetch starts, because the entry is what stops later paints from fetching
    // again and what arrived() looks up. A blank id gets an entry too, but no fetch.
    teams_.insert(teamId, entry);
    if (client_ && !teamId.trimmed().isEmpty()) {
        ++fetches_;
        fetch(QPointer<TeamShareAvatars>(this), client_, session_.token, teamId);
    }
    return entry.look;
}

// Static and with its arguments by value, so they live in the coroutine frame: the client outlasts
// the await, and self turns null if the object is destroyed meanwhile.
QCoro::Task<void> TeamShareAvatars::fetch(QPointer<TeamShareAvatars> self, std::shared_ptr<CoreClient> client,
                                          QString token, QString teamId)
{
    std::optional<TeamProfile> team;
    try {
        team = co_await client->getTeam(token, teamId);
    } catch (...) {
        // A team that cannot be read keeps the face it was first shown with.
    }
    if (!self || !team)
        co_return;
    self->arrived(teamId, *team);
}

void TeamShareAvatars::arrived(const QString &teamId, const TeamProfile &team)
{
    auto found = teams_.find(teamId);
    if (found == teams_.end())
        return;
    const QString fetchedName = team.name.trimmed();
    // Not null here, since lookOf() starts a fetch only when there is a client.
    const std::shared_ptr<CoreClient> client = client_;
    const AddressResolver absolute = [client](const QString &path) { return client->absoluteUrl(path); };
    TeamShareLook look;
    // A fetched name that is blank after trimming gives way to the name the first caller passed.
    look.faces = teamAvatarFaces(absolute, fetchedName.isEmpty() ? found->givenName : fetchedName, team.members);
    // A team without a picture of its own keeps the address the caller gave, as given.
    look.imageUrl = displayAvatarPath(team.avatarUrl) ? absoluteDisplayUrl(team.avatarUrl) : found->givenAvatar;
    // An answer that changes nothing emits nothing, which saves the widgets a repaint.
    if (look == found->look)
        return;
    found->look = look;
    Q_EMIT changed(teamId);
}

void TeamShareAvatars::paint(QPainter &painter, const QRectF &box, const QString &teamId, const QString &teamName,
                             const std::optional<QString> &avatarUrl, const OvixTheme &theme,
                             const PictureLookup &pictures)
{
    const TeamShareLook look = lookOf(teamId, teamName, avatarUrl);
    AvatarPaint::TeamAvatarLook paintLook;
    // A look with 12 faces is cut to its first nine, so pictures are looked up for those alone.
    paintLook.faces = look.faces.mid(0, 9);
    paintLook.badge = true;
    const QString url = look.imageUrl.value_or(QString()).trimmed();
    if (pictures && !url.isEmpty())
        paintLook.picture = pictures(url).value_or(QPixmap());
    // Face pictures are asked for only when the team's own picture is unset or has not arrived.
    // Each face appends one entry, a null pixmap where it has no picture, so both lists keep the
    // same indexes.
    if (paintLook.picture.isNull() && pictures) {
        for (const TeamAvatarFace &face : paintLook.faces) {
            const QString faceUrl = face.imageUrl.value_or(QString()).trimmed();
            paintLook.facePictures.append(faceUrl.isEmpty() ? QPixmap() : pictures(faceUrl).value_or(QPixmap()));
        }
    }
    AvatarPaint::team(painter, box, paintLook, theme);
}

TeamShareAvatar::TeamShareAvatar(TeamShareAvatars &teams, QString teamId, QString teamName,
                                 std::optional<QString> avatarUrl, const OvixTheme &theme,
                                 TeamShareAvatars::PictureLookup pictures, QWidget *parent)
    : QWidget(parent), teams_(&teams), teamId_(std::move(teamId)), teamName_(std::move(teamName)),
      avatarUrl_(std::move(avatarUrl)), theme_(theme), pictures_(std::move(pictures))
{
    setObjectName(QStringLiteral("teamCardAvatar-") + teamId_);
    setAccessibleName(teamName_);
    const int side = int(std::ceil(TeamShareAvatars::kSide));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    // The signal goes out for each team that changes, so the widget picks out its own id.
    connect(&teams, &TeamShareAvatars::changed, this, [this](const QString &id) {
        if (id == teamId_)
            update();
    });
}

TeamShareLook TeamShareAvatar::look() const
{
    // Can start the team's fetch, as a first paint does; once the shared object is gone the look
    // is empty.
    return teams_ ? teams_->lookOf(teamId_, teamName_, avatarUrl_) : TeamShareLook{};
}

QSize TeamShareAvatar::sizeHint() const
{
    return size();
}

void TeamShareAvatar::paintEvent(QPaintEvent *)
{
    if (!teams_)
        return;
    QPainter painter(this);
    teams_->paint(painter, QRectF(0, 0, TeamShareAvatars::kSide, TeamShareAvatars::kSide), teamId_, teamName_,
                  avatarUrl_, theme_, pictures_);
}

} // namespace orvane

#include "moc_team_share_avatar.cpp"
