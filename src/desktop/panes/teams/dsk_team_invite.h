#pragma once

#include "desktop/shell/dsk_boards_people.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;

namespace orvane {

class OvixTheme;

// The invite dialog's body: one tick box per candidate friend, in the given order, or a
// grey line when there is nobody to invite. Keeps the ticked account ids in ticking order.
class DskTeamInviteList final : public QWidget
{
public:
    static constexpr int kWidth = 280;
    static constexpr int kListMaxHeight = 320;
    static inline const QString kEmptyText = QStringLiteral("没有可邀请的好友");

    DskTeamInviteList(const OvixTheme &theme, const QList<DskPerson> &candidates, QWidget *parent = nullptr);

    bool hasCandidates() const { return !boxes_.isEmpty(); }
    // An id unticked and ticked again moves to the end.
    const QStringList &chosen() const { return chosen_; }
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void toggled(const QString &accid, bool on);

    QList<QCheckBox *> boxes_;
    QStringList chosen_;
    std::function<void()> onChange_;
};

inline const QString kDskTeamInviteTitle = QStringLiteral("邀请好友入群");

// The invite dialog over the anchor's window; answers the ticked account ids, or none when
// it is left without "邀请".
QCoro::Task<std::optional<QStringList>> showDskTeamInvite(QWidget *anchor, QList<DskPerson> candidates);

} // namespace orvane
