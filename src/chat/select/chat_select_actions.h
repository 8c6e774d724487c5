#pragma once

#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace orvane {

// The batch actions of a pick, in the order the bar shows them.
enum class ChatBatchKind { forward, copy, favorite, remove, recall };

// The key word of an action ("forward" …); its control is "chatBatch-" and the word.
QString chatBatchWord(ChatBatchKind kind);
QString chatBatchLabel(ChatBatchKind kind);

// One action of the bar: a painted mark over its label.
class ChatBatchButton : public QAbstractButton
{
    Q_OBJECT
public:
    ChatBatchButton(ChatBatchKind kind, const OvixTheme &theme, QWidget *parent = nullptr);

    ChatBatchKind kind() const { return kind_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatBatchKind kind_;
    OvixTheme theme_;
};

// The bar in place of the composer while messages are picked: forward, copy, favourite,
// delete and, for team owners and managers, recall, in equal widths.
class ChatSelectActions : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit ChatSelectActions(const OvixTheme &theme, QWidget *parent = nullptr);

    // `enabled`: something is picked and no batch runs; `recall`: the recall action is offered.
    void render(bool enabled, bool recall);
    ChatBatchButton *button(ChatBatchKind kind) const;

Q_SIGNALS:
    void triggered(orvane::ChatBatchKind kind);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    QList<ChatBatchButton *> buttons_;
};

} // namespace orvane
