#pragma once

#include "core/records/team_profile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace orvane {

struct SkinPalette;

// The mention popup of a composer: the first candidates, one dense row each, at most
// kMaxHeight high (it scrolls beyond). A click on a row picks that member.
class ChatAtList final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 180;
    static constexpr int kRowHeight = 32;

    explicit ChatAtList(const SkinPalette &colours, QWidget *parent = nullptr);

    // Each candidate with the label the reader knows it by; only the first rows are shown.
    void setCandidates(const QList<QPair<TeamMemberInfo, QString>> &candidates);
    int rowCount() const { return int(members_.size()); }

Q_SIGNALS:
    void picked(const orvane::TeamMemberInfo &member);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SkinPalette &colours_;
    QWidget *rows_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QList<TeamMemberInfo> members_;
};

} // namespace orvane
