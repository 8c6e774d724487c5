#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

// A card opened as a modal dialog over a window: a veil over the whole window and the card,
// 560 wide and as high as the window less 48, framed by the desktop page frame. Esc and a
// click on the veil close it; it goes when its window goes.
class DskCardOverlay final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 560;

    DskCardOverlay(QWidget *window, QWidget *page, const QString &key);
    ~DskCardOverlay() override;

    // Where the dialog sits in a window of that size.
    static QRect boxIn(const QSize &window);
    void close();
    QWidget *box() const { return box_; }

Q_SIGNALS:
    void closed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *box_;
    QWidget *page_;
    bool closed_ = false;
};

// Opens a card page as a dialog over the anchor's window; completes when it closes.
QCoro::Task<void> showDskCardOverlay(QWidget *anchor, QWidget *page, QString key);

// Closes a card: calls onClose when given (the stage), else closes the dialog that holds `inside`.
void dskDismissCard(QWidget *inside, const std::function<void()> &onClose);

// The one-line edit of the person card: the text as typed, none when cancelled.
QCoro::Task<std::optional<QString>> showDskCardLine(QWidget *anchor, QString title, QString text);

// A sheet with a text and one closing button; `danger` adds a second closing button in the
// danger colour (the clear-history confirmation without a clear action).
QCoro::Task<void> showDskCardNotice(QWidget *anchor, QString title, QString text, QString key,
                                    std::optional<QString> danger = {});

// The card's snack bar: a toast on the nearest page.
void dskCardSnack(QWidget *from, const QString &text);

} // namespace orvane
