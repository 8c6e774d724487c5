#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

namespace orvane {

// A rounded surface with a hairline outline: the card of an in-window dialog.
class OvixRoundedCard final : public QWidget
{
public:
    OvixRoundedCard(QColor fill, QColor outline, int radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    QColor outline_;
    int radius_;
};

// A dialog drawn inside a window rather than as a window of its own: a dim over the whole of
// `over` and a centred card, following `over`'s size. What ends it (a button, a click beside
// the card, Esc) is the subclass's to decide; it ends through finish().
class OvixScrimDialog : public QWidget
{
    Q_OBJECT
public:
    // The card is made with the fill and outline given; the dim is `scrim` over the page.
    OvixScrimDialog(QWidget *over, QColor scrim, QColor cardFill, QColor cardOutline, int cornerRadius);

    QWidget *card() const { return card_; }
    // Hides it, says closed() once and deletes it later.
    void finish();
    bool finished() const { return finished_; }

Q_SIGNALS:
    void closed();

protected:
    // Sizes the card for a page of `over`'s size; the base centres it afterwards.
    virtual void fitCard(QSize over) = 0;
    // Shows the dialog over the page: call once the subclass has built the card.
    void present();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fit();

    QColor scrim_;
    QWidget *card_;
    bool finished_ = false;
};

} // namespace orvane
