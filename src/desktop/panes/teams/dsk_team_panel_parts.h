#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class DskTeamPanelState;
struct SkinPalette;

// The panel is drawn with the dark palette whatever the skin.
const SkinPalette &dskTeamPanelPalette();

// A plain-text label of the panel.
QLabel *dskTeamPanelLabel(const QString &text, const QString &key, int pixelSize, const QColor &colour,
                          bool bold = false);
// A text button of the panel: 13 px text in the link colour (or the one given), tight padding
// so that a row of them fits the narrow column; without an action it is greyed and disabled.
class DskTeamPanelLink final : public QAbstractButton
{
public:
    DskTeamPanelLink(const QString &label, const QString &key, std::function<void()> action, const QColor &colour,
                     QWidget *parent = nullptr);

    bool hasAction() const { return bool(action_); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> action_;
    QColor colour_;
};

DskTeamPanelLink *dskTeamPanelButton(const QString &label, const QString &key, std::function<void()> action,
                                     std::optional<QColor> colour = std::nullopt);
// A section heading, with room at its right end for a control.
QWidget *dskTeamPanelHeading(const QString &text, QWidget *trailing = nullptr);

// An icon button of the panel (a glyph of the shell's icon set); disabled without an action.
class DskTeamPanelIcon final : public QWidget
{
public:
    DskTeamPanelIcon(char16_t glyph, const QString &tip, const QString &key, std::function<void()> onClick,
                     QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    char16_t glyph_;
    std::function<void()> onClick_;
};

// A row that reacts to a click; disabled without an action.
class DskTeamPanelTap final : public QWidget
{
public:
    explicit DskTeamPanelTap(const QString &key, std::function<void()> onClick, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onClick_;
};

// The sections of the body, in their order; each renders the state and forwards input.
QWidget *dskTeamOverview(DskTeamPanelState &state);
QWidget *dskTeamAnnouncement(DskTeamPanelState &state);
QWidget *dskTeamMuteAll(DskTeamPanelState &state);
QWidget *dskTeamSpeakWindows(DskTeamPanelState &state);
QWidget *dskTeamManagement(DskTeamPanelState &state);
// The members' heading ("暂无成员" under it when there are none), then, below the panel's own
// filter field (which outlives the renders, so typing in it goes on), one row per member shown.
QWidget *dskTeamMembersHead(DskTeamPanelState &state);
QWidget *dskTeamMemberRows(DskTeamPanelState &state, QWidget *anchor);
QWidget *dskTeamDangerZone(DskTeamPanelState &state);

} // namespace orvane
