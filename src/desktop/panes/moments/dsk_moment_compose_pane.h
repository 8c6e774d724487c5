#pragma once

#include "desktop/panes/moments/dsk_moment_compose_state.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace orvane {

class DskMomentFlow;
class OvixButton;
struct SkinPalette;

// The compose screen: text, images, visibility and the post button. Renders the state and
// forwards input; back and a successful post hand control to the pane.
class DskMomentComposePane final : public QWidget
{
public:
    static constexpr int kThumbSide = 72;

    DskMomentComposePane(const SkinPalette &palette, DskMomentsBoard board, std::function<void()> back,
                         std::function<void()> published, QWidget *parent = nullptr);

    DskMomentComposeState *state() const { return state_; }
    QPlainTextEdit *field() const { return field_; }

private:
    void render();
    QWidget *thumb(int position, const DskMomentDraftMedia &draft);
    QWidget *addTile();

    const SkinPalette &palette_;
    DskMomentComposeState *state_;
    std::function<void()> back_;
    QAbstractButton *backButton_;
    QPlainTextEdit *field_;
    QLabel *counter_;
    DskMomentFlow *thumbs_;
    QWidget *progressBox_;
    QProgressBar *progress_;
    QLabel *progressText_;
    QAbstractButton *visPublic_;
    QAbstractButton *visSelf_;
    QLabel *visHint_;
    QLabel *error_;
    OvixButton *submit_;
};

} // namespace orvane
