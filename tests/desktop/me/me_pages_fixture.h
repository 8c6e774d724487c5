#pragma once

#include "core/async/signal_once.h"
#include "core/transport/errors.h"
#include "desktop/ports/dsk_service_memory.h"
#include "desktop/shell/dsk_boards.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace orvane::test {

// A file picker that answers with the files it is given, fails when told to, and can hold its
// answer until released.
class MePagesPicker final : public DskFilePickerMemory {
public:
    QCoro::Task<QList<DskPickedFile>> pick(bool allowMultiple = true) override
    {
        countPick();
        lastMultiple = allowMultiple;
        if (held)
            co_await signalOnce(&gate, &QObject::objectNameChanged, &gate);
        if (failure)
            throw StateError(*failure);
        co_return QList<DskPickedFile>(files); // a copy: QCoro would move the member out
    }
    void release() { gate.setObjectName(gate.objectName() + QStringLiteral("x")); }

    QList<DskPickedFile> files;
    std::optional<QString> failure;
    bool held = false;
    bool lastMultiple = true;
    QObject gate;
};

inline DskPickedFile mePagesFile(const QString &path)
{
    return DskPickedFile{path.section(QLatin1Char('/'), -1), path, 1};
}

// Writes bytes into the folder and gives the picked-file record of it.
inline DskPickedFile mePagesWrite(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return DskPickedFile{name, path, bytes.size()};
}

inline QByteArray mePagesImage(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2f, 0x6b, 0x49));
    for (int x = 0; x < width; x += 10)
        for (int y = 0; y < height; ++y)
            image.setPixelColor(x, y, QColor(0xf0, 0xc0, 0x40));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

inline SessionInfo mePagesSession(std::optional<QString> email = std::nullopt)
{
    return SessionInfo{QStringLiteral("u1001"), QStringLiteral("tok"), std::move(email)};
}

inline ProfileInfo mePagesProfile(const QString &nickname)
{
    ProfileInfo profile;
    profile.accid = QStringLiteral("u1001");
    profile.nickname = nickname;
    return profile;
}

} // namespace orvane::test
