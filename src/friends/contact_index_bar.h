#pragma once

#include "ui/theme/ovix_theme.h"

#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace orvane {

class ContactIndexState;

// The cell of letter `at` among `count` in a bar of that height: every letter an equal share.
QRectF contactIndexCell(int at, int count, const QSizeF &bar);

// The letter index at the list's right edge: 22 wide, the full height of the list, one cell per
// letter, the letters that have a section in the primary text colour and the others in the hint
// colour. A finger on the bar picks the letter under it with the bubble as it moves; a tap on
// a cell picks that letter without. It fades in and out with the index state, and takes
// touches while faded out.
class ContactIndexBar final : public QWidget
{
public:
    static constexpr int kFadeMillis = 200;

    using Pick = std::function<void(const QString &letter, bool withBubble)>;

    ContactIndexBar(const OvixTheme &theme, ContactIndexState *index, Pick onPick, QWidget *parent = nullptr);

    void setLetters(const QStringList &letters, const QSet<QString> &present);
    const QStringList &letters() const { return letters_; }
    // 1 shown, 0 faded out.
    double opacity() const { return opacity_; }
    QVariantAnimation *fade() const { return fade_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void follow();
    void dragTo(double y);
    void placeCells();

    OvixTheme theme_;
    QPointer<ContactIndexState> index_;
    Pick onPick_;
    QStringList letters_;
    QSet<QString> present_;
    double opacity_ = 0;
    bool shown_ = false;
    QVariantAnimation *fade_;
    bool pressed_ = false;
    bool dragged_ = false;
    QString dragLetter_;
};

// The letter over the list's centre while a finger is on the index: 64 square, corners of 8.
class ContactIndexBubble final : public QWidget
{
public:
    static constexpr int kSide = 64;
    static constexpr QRgb kFill = 0xFF2F6B49;

    explicit ContactIndexBubble(const OvixTheme &theme, QWidget *parent = nullptr);
    void setLetter(const QString &letter);
    QString letter() const { return letter_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font_;
    QString letter_;
};

} // namespace orvane
