#pragma once

#include "core/records/chat_quote.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace orvane {

struct SkinPalette;

// The small close cross at the end of the quote bar.
class ChatQuoteCloseButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChatQuoteCloseButton(const SkinPalette &colours, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SkinPalette &colours_;
};

// The one line above the composer while a reply is being written: "回复 name：text", cut with
// an ellipsis, and a close button that drops the pending quote.
class ChatQuoteBar final : public QWidget
{
    Q_OBJECT
public:
    explicit ChatQuoteBar(const SkinPalette &colours, QWidget *parent = nullptr);

    void setQuote(const ChatQuote &quote);
    // The whole line, before it is cut to the width.
    const QString &fullText() const { return fullText_; }

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    const SkinPalette &colours_;
    QLabel *text_ = nullptr;
    QString fullText_;
};

} // namespace orvane
