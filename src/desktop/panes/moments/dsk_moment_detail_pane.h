#pragma once

#include "desktop/panes/moments/dsk_moment_detail_state.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

struct SkinPalette;

// The detail screen: the moment's card, its comments and the comment bar. Renders the state
// and forwards input.
class DskMomentDetailPane final : public QWidget
{
public:
    // `sendsOnEnter`: the brand's composer sends on Enter.
    DskMomentDetailPane(const SkinPalette &palette, DskMomentDetailInputs inputs, bool sendsOnEnter,
                        QWidget *parent = nullptr, bool load = true);

    DskMomentDetailState *state() const { return state_; }
    QPlainTextEdit *field() const { return field_; }
    void sendFromField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    QWidget *buildBody();
    QWidget *buildList();
    QWidget *commentTile(const MomentCommentItem &comment);
    void refreshSend();

    const SkinPalette &palette_;
    DskMomentDetailState *state_;
    bool sendsOnEnter_;
    QVBoxLayout *column_;
    QPointer<QWidget> bar_;
    QPointer<QWidget> body_;
    QPointer<QScrollArea> list_;
    QWidget *commentBar_;
    QPlainTextEdit *field_;
    QPushButton *send_;
};

} // namespace orvane
