#pragma once

#include "desktop/live/dsk_list_entry.h"
#include "desktop/shell/dsk_boards.h"
#include "desktop/panes/social/dsk_social_count.h"
#include "desktop/panes/social/dsk_social_entries.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class DskSocialTeams;
struct SkinPalette;

// What the social body shows for the chosen entry.
struct DskSocialBodyInputs
{
    std::optional<QString> entry;
    QList<DskListEntry> teamRows; // the team conversations, in list order
    QWidget *moments = nullptr;   // the moments pane; the body takes it
    std::function<void(const QString &key)> onOpenTeam;
    std::optional<DskTeamEntries> teamEntries; // the team list's header and lookup line
    QWidget *notices = nullptr; // the notice list page; the body takes it
    QWidget *scan = nullptr;    // the scan page; the body takes it
    QPointer<DskLiveCount> news; // the team-news count; none reads as 0
    // Opens the team news page over the window of the widget given; none offers no button.
    std::function<void(QWidget *from)> onOpenNews;
};

// The social pane's stage, on white: the team list, the moments pane, the team-news line, the
// notices page, the scan placeholder or the home label "社交". It keeps no state of its own:
// the team list's search text lives as long as the body.
class DskSocialBody final : public QWidget
{
    Q_OBJECT
public:
    DskSocialBody(const SkinPalette &palette, DskSocialBodyInputs inputs, QWidget *parent = nullptr);

    DskSocialBodyKind kind() const { return kind_; }
    // Fresh rows and action from a rebuild of the shell; the search text stays.
    void setTeamRows(QList<DskListEntry> rows);
    void setOnOpenTeam(std::function<void(const QString &key)> onOpenTeam);
    // What a click on a team row runs.
    void openTeam(const QString &key);

    DskSocialTeams *teams() const { return teams_; }
    QWidget *moments() const { return moments_; }
    QWidget *notices() const { return notices_; }
    QWidget *scan() const { return scan_; }

private:
    QLabel *note(const QString &text, const QString &key);

    const SkinPalette *palette_;
    DskSocialBodyKind kind_;
    std::function<void(const QString &)> onOpenTeam_;
    DskSocialTeams *teams_ = nullptr;
    QWidget *moments_ = nullptr;
    QWidget *notices_ = nullptr;
    QWidget *scan_ = nullptr;
};

} // namespace orvane
