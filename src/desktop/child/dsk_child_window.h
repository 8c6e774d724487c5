#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace orvane {

class DskChildController;
class DskChildEngine;
class DskComposerTool;

// A caption or composer button painted as text, optionally on a rounded fill.
class DskChildTextButton : public QAbstractButton
{
public:
    DskChildTextButton(const QString &text, const QString &key, QWidget *parent = nullptr);
    void setColours(const QColor &text, const QColor &fill = Qt::transparent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor text_;
    QColor fill_ = Qt::transparent;
};

// The child chat window: caption with pin, title and window buttons; the transcript in one
// of its four states; the error line; the composer. Renders the controller's state and
// forwards input; it owns the engine it runs in.
class DskChildWindow : public QWidget
{
public:
    DskChildWindow(DskChildController *controller, std::shared_ptr<DskChildEngine> engine = {},
                   QWidget *parent = nullptr);
    ~DskChildWindow() override;

    DskChildController &controller() const { return *controller_; }

private:
    QWidget *buildCaption();
    QWidget *buildComposer();
    void render();
    void renderLines();

    DskChildController *controller_;
    std::shared_ptr<DskChildEngine> engine_;
    DskChildTextButton *pin_ = nullptr;
    QStackedWidget *transcript_ = nullptr;
    QLabel *stateText_ = nullptr;
    QLabel *panelError_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *linesLayout_ = nullptr;
    QLabel *lineError_ = nullptr;
    DskComposerTool *phrases_ = nullptr;
    QLineEdit *input_ = nullptr;
    DskChildTextButton *send_ = nullptr;
    int shownLines_ = 0;
};

} // namespace orvane
