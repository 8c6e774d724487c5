#pragma once

#include "imsdk/nim_friend_records.h"

#include <QList>
#include <QObject>

namespace orvane {

// User profile and block-list events of the signed-in account.
class NimUserService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimUserService() override;

Q_SIGNALS:
    void userProfilesChanged(const QList<orvane::NimUser> &users);
    void blockListAdded(const orvane::NimUser &user);
    void blockListRemoved(const QString &accountId);
};

} // namespace orvane
