#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

namespace orvane {

// A window's position and size in logical pixels.
struct DskWindowFrame
{
    static constexpr double kMinWidth = 1024;
    static constexpr double kMinHeight = 620;

    double x = 0;
    double y = 0;
    double width = kMinWidth;
    double height = kMinHeight;

    // Width and height raised to the minimum; the position unchanged.
    DskWindowFrame clampedToMinimum() const;

    bool operator==(const DskWindowFrame &) const = default;
};

enum class DskResizeEdge { top, left, right, bottom, topLeft, bottomLeft, topRight, bottomRight };

// "top", "bottomRight", … as the call log writes them.
QString dskResizeEdgeName(DskResizeEdge edge);

enum class DskTrayAction { openMain, newChat, mute, quit };

enum class DskNoticeLevel { normal, urgent };

struct DskNotice
{
    QString title;
    QString body;
    DskNoticeLevel level = DskNoticeLevel::normal;
    // What a click on the notice hands back to the program (a friend notice's kind and
    // account); empty: the notice opens nothing.
    QVariantMap tap;

    bool operator==(const DskNotice &) const = default;
};

struct DskPickedFile
{
    QString name; // base name
    QString path; // full path
    qint64 size = 0;

    bool operator==(const DskPickedFile &) const = default;
};

struct DskDrop
{
    QStringList paths; // full paths of the dropped files

    bool operator==(const DskDrop &) const = default;
};

} // namespace orvane
