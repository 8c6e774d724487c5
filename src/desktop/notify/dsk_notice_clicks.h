#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <utility>

namespace orvane {

// The notices this program raised that a click hands back: the id the notification service
// gave each one and what the click carries. The service's signals arrive at the slots; ids of
// other programs' notices are not here and do nothing.
class DskNoticeClicks final : public QObject
{
    Q_OBJECT
public:
    // Notices that are never closed (kept in the desktop's history) would otherwise pile up:
    // beyond this many the oldest is forgotten, and its click then opens nothing.
    static constexpr qsizetype kMaxRemembered = 64;
    static inline const QString kDefaultAction = QStringLiteral("default");

    using Handler = std::function<void(const QVariantMap &tap)>;

    explicit DskNoticeClicks(Handler handler, QObject *parent = nullptr);

    void remember(uint id, QVariantMap tap);
    // Whether a click on the notice of this id would be handed on.
    bool remembers(uint id) const;
    qsizetype size() const { return taps_.size(); }

public Q_SLOTS:
    // The click on the notice body is the "default" action; a click is handed on once.
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);

private:
    QVariantMap take(uint id);

    Handler handler_;
    QList<std::pair<uint, QVariantMap>> taps_; // oldest first
};

} // namespace orvane
