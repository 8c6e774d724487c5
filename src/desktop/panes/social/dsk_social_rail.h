#pragma once

#include "desktop/panes/social/dsk_social_count.h"
#include "desktop/panes/social/dsk_social_entries.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

class QLabel;

namespace orvane {

struct SkinPalette;

// One row of the social rail, 48 high: icon, label, the live badge and a chevron. Its badge
// follows the count it is given without a rebuild.
class DskSocialRow final : public QWidget
{
public:
    DskSocialRow(const SkinPalette &palette, const DskSocialEntry &entry, QPointer<DskLiveCount> count,
                 std::function<void()> onClick, QWidget *parent = nullptr);

    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }
    // The badge's label (count rows) or the dot (the notices row); none on other rows.
    QLabel *badge() const { return badge_; }
    QWidget *dot() const { return dot_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow(int count);
    void place();

    const SkinPalette *palette_;
    DskSocialEntry entry_;
    std::function<void()> onClick_;
    QWidget *icon_;
    QLabel *badge_ = nullptr;
    QWidget *dot_ = nullptr;
    bool chosen_ = false;
};

// The social pane's list: the five social entries; a click calls the select action with the
// entry's id. It keeps no state: the shell stores the choice and hands it back.
class DskSocialRail final : public QScrollArea
{
    Q_OBJECT
public:
    DskSocialRail(const SkinPalette &palette, std::optional<QString> chosen,
                  std::function<void(const QString &id)> onSelect, DskSocialCounts counts = {},
                  QWidget *parent = nullptr);

    void setChosen(const std::optional<QString> &chosen);
    void setOnSelect(std::function<void(const QString &id)> onSelect) { onSelect_ = std::move(onSelect); }
    DskSocialRow *row(const QString &id) const;

private:
    QList<DskSocialRow *> rows_;
    std::function<void(const QString &)> onSelect_;
};

} // namespace orvane
