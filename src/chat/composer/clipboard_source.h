#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace orvane {

// The clipboard as the image reader needs it, one read between open() and close().
// The program's is QtClipboardSource; tests hand in fakes.
class ClipboardSource
{
public:
    enum class Bitmap { v5, plain };

    virtual ~ClipboardSource() = default;

    // False when the clipboard cannot be read now.
    virtual bool open() = 0;
    virtual void close() = 0;
    // The local paths of a copied file list.
    virtual QStringList fileList() = 0;
    // The bytes of a format known by its name ("PNG", "image/png"); empty when absent.
    virtual QByteArray namedBlock(const QString &format) = 0;
    // A device-independent bitmap (header and pixels, no file header); empty when absent.
    virtual QByteArray bitmapBlock(Bitmap kind) = 0;
};

// The system clipboard through Qt. A bitmap that Qt only offers decoded is handed on as a
// plain-header bitmap.
class QtClipboardSource final : public ClipboardSource
{
public:
    bool open() override;
    void close() override;
    QStringList fileList() override;
    QByteArray namedBlock(const QString &format) override;
    QByteArray bitmapBlock(Bitmap kind) override;

private:
    const QMimeData *mime_ = nullptr;
};

} // namespace orvane
