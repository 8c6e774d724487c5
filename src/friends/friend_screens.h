#pragma once

#include "core/records/auth_records.h"
#include "core/records/friend_records.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QWidget;

namespace orvane {

class CoreClient;
class FriendFaces;

// Pushes a page over the screen that holds `from` and gives the result it is closed with.
// It must not be a coroutine lambda: its captures would dangle while the page is open.
using FriendPagePush = std::function<QCoro::Task<QVariant>(QWidget *from, QWidget *page, QString name)>;

// What the friends screens are opened with, handed on from page to page.
struct FriendScreens
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    // The directory's sort order ("zh" or "en"), passed to the server; empty sends none.
    QString collation;
    OvixTheme theme = ovixSnowTheme();
    // Opens a person from a tag's member list; none leaves member rows without a tap.
    std::function<void(const FriendInfo &person)> openPerson;
    // How a page is pushed (the desktop frames it first); none pushes it on the window's stack.
    FriendPagePush push;
    QPointer<FriendFaces> faces;
};

// Pushes `page` as the screens say; the page is dropped and the result is empty when there
// is nowhere to push it.
QCoro::Task<QVariant> pushFriendPage(const FriendScreens &screens, QWidget *from, QWidget *page,
                                     const QString &name);

// Closes the page that holds `inside` with the result, wherever it is on its stack.
void closeFriendPage(QWidget *inside, const QVariant &result = {});

// A short message on the page of `from` that stays four seconds.
void showFriendSnack(QWidget *from, const QString &text, const OvixTheme &theme);

} // namespace orvane
