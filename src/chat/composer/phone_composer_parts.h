#pragma once

#include "chat/composer/dsk_composer_parts.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

class OvixTheme;
struct SkinPalette;

// The composer's counter: shown while there is text, the UTF-16 code units over the limit,
// red above it.
struct PhoneComposerCounter
{
    bool shown = false;
    QString text;
    bool over = false;
    bool operator==(const PhoneComposerCounter &) const = default;
};
PhoneComposerCounter phoneComposerCounter(const QString &text, int limit);

// The phone composer's marks: the desktop composer's, and the plus.
enum class PhoneComposerMark { voice, keyboard, emoji, plus, image, video, location, file, phrases };
void paintPhoneComposerMark(QPainter &painter, PhoneComposerMark mark, const QRectF &box, const QColor &colour);

// A round icon button of the input row; `active` lays the accent at 15 % behind the mark.
class PhoneIconButton final : public QAbstractButton
{
    Q_OBJECT
public:
    PhoneIconButton(PhoneComposerMark mark, QSize size, const SkinPalette &palette, QWidget *parent = nullptr);
    QSize sizeHint() const override { return size_; }
    void setMark(PhoneComposerMark mark);
    PhoneComposerMark mark() const { return mark_; }
    void setActive(bool active);
    bool active() const { return active_; }
    // The active background: the accent at 15 % opacity.
    static QColor activeFill(const SkinPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PhoneComposerMark mark_;
    QSize size_;
    const SkinPalette &palette_;
    bool active_ = false;
};

// "发送": the accent pill; muted colours while sending is held; disabled while a send runs.
class PhoneSendButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PhoneSendButton(const SkinPalette &palette, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(60, 44); }
    void setMuted(bool muted);
    bool muted() const { return muted_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SkinPalette &palette_;
    bool muted_ = false;
};

// One cell of the attach panel.
struct PhoneAttachEntry
{
    QString key;
    QString label;
    PhoneComposerMark mark;
    std::function<void()> action;
};

// The six cells of the attach panel in their order, with their keys, labels and marks; the
// actions are left to the host.
QList<PhoneAttachEntry> phoneAttachEntries();

// The attach panel: a grid of 4 columns, 8 apart, cells 0.96 as high as wide; each a 56 by 56
// rounded square with the mark, 8 below it the label on one line.
class PhoneAttachPanel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kSpacing = 8;
    static constexpr double kAspect = 0.96;
    static constexpr int kTile = 56;
    static constexpr int kMargin = 16;

    PhoneAttachPanel(const OvixTheme &theme, QWidget *parent = nullptr);
    // Builds the cells; a tap on one is `triggered` with its index (the actions stay the host's).
    void setEntries(QList<PhoneAttachEntry> entries);
    // The cell rectangles for a panel `width` wide, in order.
    static QList<QRect> cellRects(int width, int count);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void triggered(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOutCells();

    const OvixTheme &theme_;
    QList<QWidget *> cells_;
};

} // namespace orvane
