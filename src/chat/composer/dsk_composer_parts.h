#pragma once

#include "chat/composer/win_composer_draft.h"
#include "core/records/team_profile.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

struct SkinPalette;

enum class DskComposerGlyph { emoji, image, file, remove, voice, keyboard, video, phrases, location };

// The composer's marks, drawn in one colour inside the box.
void paintDskComposerGlyph(QPainter &painter, DskComposerGlyph glyph, const QRectF &box, const QColor &colour);

// A tool of the tool row: an icon button, highlighted while checked.
class DskComposerTool final : public QAbstractButton
{
    Q_OBJECT
public:
    DskComposerTool(DskComposerGlyph glyph, const SkinPalette &palette, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(30, 30); }
    void setGlyph(DskComposerGlyph glyph);
    DskComposerGlyph glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DskComposerGlyph glyph_;
    const SkinPalette &palette_;
};

// "发送": accent green with white text while it can send, neutral and inert otherwise.
class DskSendButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DskSendButton(const SkinPalette &palette, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(68, 30); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SkinPalette &palette_;
};

// The small round remove button in the corner of a draft item.
class DskRemoveButton final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 18;
    explicit DskRemoveButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A draft image: its 56 by 56 preview in the lower left of a 64 by 64 item, the remove button
// in the upper right.
class DskThumb final : public QWidget
{
    Q_OBJECT
public:
    DskThumb(const WinComposerImage &image, const QImage &preview, std::function<void(const QString &)> onRemove,
             QWidget *parent = nullptr);
    void setPreview(const QImage &preview);
    QImage preview() const { return preview_; }

private:
    QWidget *previewBox_;
    QImage preview_;
};

// A draft file: a 156 by 64 chip with its icon, its name on one line and its size.
class ComposerFileChip final : public QWidget
{
    Q_OBJECT
public:
    ComposerFileChip(const WinComposerFile &file, const SkinPalette &palette,
                     std::function<void(const QString &)> onRemove, QWidget *parent = nullptr);

    QString sizeText() const { return sizeText_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WinComposerFile file_;
    QString sizeText_;
    const SkinPalette &palette_;
};

// The mention candidates above the composer: one row per candidate, the highlighted one drawn
// selected. At most 180 pixels high; it scrolls beyond that.
class DskMentionList final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 180;
    static constexpr int kRowHeight = 32;

    DskMentionList(const SkinPalette &palette, QWidget *parent = nullptr);

    void setMembers(const QList<TeamMemberInfo> &members, int active, const std::function<QString(const TeamMemberInfo &)> &label,
              std::function<void(const TeamMemberInfo &)> onPick);
    int rows() const { return rows_; }

private:
    const SkinPalette &palette_;
    QScrollArea *scroll_;
    QWidget *body_;
    QVBoxLayout *column_;
    int rows_ = 0;
};

} // namespace orvane
