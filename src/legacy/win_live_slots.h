#pragma once

#include "legacy/win_thread_view.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

// What the signed-in legacy home hands the shell in live mode; the shell only reads it. The three
// widgets are the home's: the shell shows them in its panes and never deletes them.
struct WinLiveSlots
{
    QList<WinThreadView> views;
    std::optional<QString> selectedKey;
    std::function<void(const QString &key)> open;
    QPointer<QWidget> chatStage;
    QPointer<QWidget> contactsPane;
    QPointer<QWidget> mePane;
    QString ownName = QStringLiteral("我");
    std::optional<QString> ownAvatarUrl;
    bool loading = false;
    QString emptyText;
};

} // namespace orvane
