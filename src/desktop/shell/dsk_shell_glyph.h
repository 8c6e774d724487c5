#pragma once

#include "core/records/team_directory_faces.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace orvane {

// The shell's icons, named by their code points in the icon font "AppIcons" and drawn here
// as marks of our own.
namespace DskGlyph {
inline constexpr char16_t kClose = 0xE003;
inline constexpr char16_t kSearch = 0xE007;
inline constexpr char16_t kMore = 0xE008;
inline constexpr char16_t kPin = 0xE014;
inline constexpr char16_t kAbout = 0xE019;
inline constexpr char16_t kSettings = 0xE023;
inline constexpr char16_t kChat = 0xE027;
inline constexpr char16_t kPerson = 0xE029;
inline constexpr char16_t kSocial = 0xE034;
inline constexpr char16_t kUpdate = 0xE054;
} // namespace DskGlyph

// Draws a glyph filling the square box in one colour; an unknown code point draws a dot.
void paintDskGlyph(QPainter &painter, char16_t glyph, const QRectF &box, const QColor &colour);

// A letter avatar of the desktop skin: the name's mark on a green chosen by the seed.
// radius none: the skin's own corner for a person.
void paintDskLetterFace(QPainter &painter, const QRectF &box, const QString &name, qint64 seed,
                        std::optional<double> radius = std::nullopt);

// A person's face: the picture of `url` once it arrived (see DskPictures), the letter face
// until then and when there is none.
void paintDskFace(QPainter &painter, const QRectF &box, const QString &name, qint64 seed,
                  const std::optional<QString> &url, std::optional<double> radius = std::nullopt);

// A team's composite avatar: up to nine tiles (pictures once arrived, else letters) on a light
// rounded square.
void paintDskTeamFace(QPainter &painter, const QRectF &box, const QList<TeamAvatarFace> &faces);

} // namespace orvane
