#pragma once

#include "desktop/shell/win_avatar_look.h"
#include "desktop/shell/win_skin_spec.h"

#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

// Fetches a picture by address; none when it cannot be had.
using WinPictureLoader = std::function<QCoro::Task<std::optional<QPixmap>>(QString url)>;

// The public-address loader (size-capped download, decoded in memory).
WinPictureLoader winPublicPictureLoader();

// The initial-letter avatar of the desktop skins: a letter on a seed-chosen green, or the
// picture when one loads. Without a loader pictures never load and the letter stays.
class WinAvatar : public QWidget
{
public:
    WinAvatar(const WinSkinSpec &skin, WinAvatarSpec spec, WinPictureLoader loader = {}, QWidget *parent = nullptr);

    const WinAvatarLook &look() const { return look_; }
    // Whether the picture is drawn instead of the letter.
    bool showsPicture() const { return look_.pictureUrl && !picture_.isNull(); }
    // A new address keeps the current picture on screen until its own picture arrives.
    void setSpec(WinAvatarSpec spec);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void requestPicture();
    QCoro::Task<void> loadPicture(QString url, quint64 generation);

    WinSkinSpec skin_;
    WinAvatarSpec spec_;
    WinAvatarLook look_;
    WinPictureLoader loader_;
    QPixmap picture_;
    QString pictureFor_; // the address picture_ was loaded from
    quint64 generation_ = 0;
};

} // namespace orvane
