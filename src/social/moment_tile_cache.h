#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <functional>

namespace orvane {

// The largest body a moment picture may have; posts are refused above 10 MiB.
inline constexpr qint64 kMomentTileMaxBytes = 20LL * 1024 * 1024;

// Decodes `bytes` at about the pixel size it is drawn at: scaled while decoding so that it
// still covers `target` (cropped to fill), never above its own size. A null image for bytes
// that are no image, or whose header claims more pixels than the media bound (a crafted
// 30000x30000 picture is never inflated). Any thread.
QImage decodeMomentTile(const QByteArray &bytes, QSize target);

// The pixel size a tile of `logical` size is decoded at on a screen of `dpr`: each side times
// the ratio, rounded; the logical size when the ratio is not finite or the result below 1.
QSize momentTileDecodeSize(QSize logical, double dpr);

// Decoded moment tiles keyed by address and decode size, at most `budgetBytes` of pixels: the
// least recently drawn go first, so a list scrolled far keeps its memory flat. A tile is asked
// for while it is drawn; `ready` tells when it came in or failed. Only http(s) addresses are
// read (anything else fails without a read).
class MomentTileCache final : public QObject
{
    Q_OBJECT
public:
    enum class State { missing, loading, ready, failed };
    using Fetch = std::function<QCoro::Task<QByteArray>(QString url)>;

    static constexpr qint64 kDefaultBudget = 32LL * 1024 * 1024;

    explicit MomentTileCache(qint64 budgetBytes = kDefaultBudget, QObject *parent = nullptr);
    ~MomentTileCache() override;

    // The process's tiles: the moments screens of every window share them, so two screens over
    // the same feed decode once. Made on first use, on the UI thread.
    static MomentTileCache &shared();

    // Reads bytes through `fetch` instead of the public download (benchmarks, tests).
    void setFetch(Fetch fetch) { fetch_ = std::move(fetch); }

    State state(const QString &url, QSize size) const;
    // The decoded tile, null unless ready; starts a load when missing.
    QImage image(const QString &url, QSize size);
    // Pixels held now.
    qint64 heldBytes() const { return qint64(images_.totalCost()); }
    qint64 budgetBytes() const { return qint64(images_.maxCost()); }
    void clear();

Q_SIGNALS:
    void ready(const QString &url);

private:
    static QString keyOf(const QString &url, QSize size);
    QCoro::Task<void> load(QString url, QSize size, QString key);

    QCache<QString, QImage> images_;
    QSet<QString> loading_;
    QSet<QString> failed_;
    Fetch fetch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
