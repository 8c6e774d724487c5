#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

struct ChatRunServices;

// The run's sticker pictures as a page's cells ask them: decoded to fit `box`; a null image
// when the picture cannot be had or the run has ended. The run is held only while a picture
// is on its way, so a page keeping the loader never keeps the run.
std::function<QCoro::Task<QImage>(QString url)> runStickerPictures(std::weak_ptr<ChatRunServices> run, QSize box);

// A sticker's bytes for sending, through the run's sticker source (it fails as that does).
QCoro::Task<QByteArray> runStickerBytes(std::shared_ptr<ChatRunServices> run, QString url);

} // namespace orvane
