#pragma once

#include "chat/composer/emoji_popover_geometry.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

struct SkinPalette;

class EmojiPopoverSurface;

// The desktop emoji popover: laid over the whole overlay (its parent), it shows the emoji
// panel above the composer's emoji tool. A transparent barrier over everything above the
// composer closes it on a press; the composer itself stays usable while it is open. It
// finds the tool and the composer by their object names each time it lays itself out.
class WinEmojiPopover final : public QWidget
{
    Q_OBJECT
public:
    // After this many layouts in a row that found no tool, it stops asking for another.
    static constexpr int kMaxRetries = 4;

    WinEmojiPopover(QString anchorKey, QString composerKey, std::function<void()> onClose, QWidget *panel,
                    QWidget *overlay, const SkinPalette &palette);

    // Places the barrier and the panel again (after a resize or a change of the composer).
    void rebuild();

    bool placed() const { return placed_; }
    EmojiPopoverFrame frame() const { return frame_; }
    int retries() const { return retries_; }
    QWidget *barrier() const { return barrier_; }
    QWidget *surface() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showNothing();
    QWidget *findKeyed(const QString &key) const;

    QString anchorKey_;
    QString composerKey_;
    std::function<void()> onClose_;
    QWidget *barrier_ = nullptr;
    EmojiPopoverSurface *surface_ = nullptr;
    EmojiPopoverFrame frame_;
    int retries_ = 0;
    bool placed_ = false;
    bool retryQueued_ = false;
};

} // namespace orvane
