#pragma once

#include "desktop/shell/win_avatar.h"

#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

// The avatar pictures of the painted lists (rows, hits, contacts, cards): one cache for the
// process, so a face seen in several places is fetched once. Without a loader nothing loads
// and every face stays a letter; the program gives it the public loader at start.
class DskPictures final : public QObject
{
    Q_OBJECT

public:
    static DskPictures &instance();

    // A new loader forgets every picture and drops the loads still running.
    void setLoader(WinPictureLoader loader);
    // The picture of an address once it arrived; otherwise asks for it (once) and answers none.
    std::optional<QPixmap> picture(const QString &url);

Q_SIGNALS:
    // A picture arrived: painters showing letters repaint.
    void arrived(const QString &url);

private:
    DskPictures() = default;
    QCoro::Task<void> load(QString url, quint64 generation);

    WinPictureLoader loader_;
    QCache<QString, QPixmap> cache_{32 * 1024 * 1024}; // cost in bytes
    QSet<QString> loading_;
    QSet<QString> failed_; // not asked again this run
    quint64 generation_ = 0;
};

// Repaints `widget` whenever an avatar picture arrives.
void dskRepaintOnPictures(QWidget *widget);

} // namespace orvane
