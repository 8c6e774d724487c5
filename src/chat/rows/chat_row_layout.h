#pragma once

#include "chat/rows/chat_row_item.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTextLayout;

namespace orvane {

struct ChatRowStyle;

// A filled shape of a row, drawn under its arcs and texts.
struct ChatRowBox
{
    QRectF rect;
    double radius = 0;
    QColor fill;
    bool ellipse = false;
};

// A progress ring: `fraction` of a full turn, or below 0 a spinner's open arc.
struct ChatRowArc
{
    QRectF rect;
    double fraction = -1;
    QColor colour;
    double stroke = 2;
};

// A drawn mark (a glyph, an open arc): filled, or stroked with round caps when `stroke` is
// above 0.
struct ChatRowPath
{
    QPainterPath path;
    QColor colour;
    double stroke = 0;
};

struct ChatRowPaintText
{
    std::shared_ptr<const QTextLayout> layout;
    QPointF at;
    QColor colour;
};

// A place of the row that reacts to a click, under its control key.
struct ChatRowHit
{
    ChatRowControl control = ChatRowControl::none;
    QString key;
    QRectF rect;
    bool enabled = true;
    // Shown over a control that is only a mark ("全屏").
    QString tip;
};

// The avatar of a shared team on a card: painted at paint time from the page's look of that
// team, which changes once the team has been fetched.
struct ChatRowTeamCard
{
    QRectF rect;
    QString teamId;
    QString name;
    std::optional<QString> avatarUrl;
};

// Everything the painter and the hit test need of one row at one width, computed once and
// reused until the row or the width changes.
struct ChatRowLayout
{
    double width = 0;
    double height = 0;
    QList<ChatRowBox> boxes;
    QList<ChatRowArc> arcs;
    // Drawn over the arcs, under the texts.
    QList<ChatRowPath> paths;
    QList<ChatRowPaintText> texts;
    // The topmost first: the inner controls come before the bubble they sit in.
    QList<ChatRowHit> hits;
    // Named parts that are not controls ("chatTime-" …), for tests and accessibility.
    QList<ChatRowHit> parts;
    std::optional<QRectF> bubble;
    double bubbleMaxWidth = 0;
    // The avatar's box and picture address; the picture is looked up at paint time, so a
    // cached layout shows it once it arrives.
    std::optional<QRectF> avatar;
    QString avatarUrl;
    // The picture of an image body: its frame, the address the picture source knows it by,
    // whether it is cropped (drawn fitted to the width from the top), and how many boxes are
    // drawn under it (the rest, its overlays, above).
    std::optional<QRectF> picture;
    QString pictureKey;
    bool pictureCropped = false;
    qsizetype pictureLayer = 0;
    std::optional<ChatRowTeamCard> teamCard;

    const ChatRowHit *hitAt(QPointF point) const;
    const ChatRowHit *hitOfKey(const QString &key) const;
    // The text laid out under a part's or control's key; empty when none.
    QString textOfKey(const QString &key) const;

    // Keys of texts, parallel to `texts` (empty where the text has no key).
    QStringList textKeys;
};

// The loading state of an image, file, audio or location body, kept by the page outside the immutable rows.
// Image: `busy` while its picture loads, `failed` when that failed. File: `busy` while the
// file downloads for opening, `failed` when that download failed.
struct ChatRowMediaState
{
    bool busy = false;
    bool failed = false;
    std::optional<double> progress;
    bool hasPicture = false;
    // Image: its file is no picture the chat shows; the body is the file card, and `busy`,
    // `failed` and `progress` are the card's.
    bool asFile = false;
    // Audio: `busy` while the clip is being made ready to play. The elapsed time counts in
    // 200 ms steps; the wave's phase is -1 unless playing. A playback failure keeps its text.
    bool playing = false;
    qint64 elapsedMs = 0;
    int wavePhase = -1;
    std::optional<QString> playError;
    // Location: `busy` while the map thumbnail loads, `failed` when it did not (the fallback),
    // `hasPicture` once it is there; the China region's map services drew it (its credit).
    bool chinaMaps = false;
    bool operator==(const ChatRowMediaState &) const = default;
};

// Lays one row out at the list's width (the inset of 13 on each side included).
std::shared_ptr<const ChatRowLayout> layoutChatRow(const ChatRowItem &row, double width, const ChatRowStyle &style,
                                                   const ChatRowMediaState &media = {});

// The horizontal inset of the list's rows on each side.
inline constexpr double kChatRowInset = 13;

} // namespace orvane
