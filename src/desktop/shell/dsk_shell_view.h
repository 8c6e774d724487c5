#pragma once

#include "desktop/shell/dsk_shell_inputs.h"
#include "desktop/shell/dsk_shell_state.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QShortcut;

namespace orvane {

class DskListColumn;
class DskRail;
class DskResizeLayer;
class DskStage;

// The handle between the list column and the stage: a horizontal drag resizes the column.
class DskShellSplitter final : public QWidget
{
public:
    static constexpr int kWidth = 6;
    explicit DskShellSplitter(std::function<void(double dx)> onDrag, QWidget *parent = nullptr);
    // Drawn in the list column's colours.
    void setDark(bool dark);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(double)> onDrag_;
    std::optional<double> lastX_;
    bool dark_ = false;
};

// The signed-in main window's screen on the desktop: rail, list column, splitter and stage
// inside the window's resize handles. The live home hands it new inputs on every rebuild.
class DskDesktopShellView final : public QWidget
{
public:
    explicit DskDesktopShellView(DskDesktopShell inputs, DskShellDeps deps = {}, QWidget *parent = nullptr);
    ~DskDesktopShellView() override;

    void setInputs(DskDesktopShell inputs) { state_->setInputs(std::move(inputs)); }
    DskDesktopShellState &state() { return *state_; }
    DskListColumn *listColumn() const { return list_; }
    DskStage *stage() const { return stage_; }
    DskRail *rail() const { return rail_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeColumn();
    void hostStage();
    // The shell's key bindings; Enter is bound only while there is no thread board.
    void bindKeys();
    // The focused text input of the window other than the search box; none when there is none.
    QWidget *foreignTextFocus() const;
    // The arrow and Enter shortcuts are off while such a field has focus.
    void syncMoveKeys();

    std::unique_ptr<DskDesktopShellState> state_;
    QList<QShortcut *> shortcuts_;
    QList<int> boundKeys_;
    DskResizeLayer *layer_;
    QWidget *content_;
    DskRail *rail_;
    DskListColumn *list_;
    DskStage *stage_;
    DskShellSplitter *splitter_;
    QPointer<QWidget> stageHost_;
    QString stageLabel_;
    bool started_ = false;
    QMetaObject::Connection updatesLink_;
    QMetaObject::Connection focusLink_;
};

} // namespace orvane
