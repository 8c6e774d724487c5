#pragma once

#include "ui/theme/ovix_scaffold.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class AppBarBackButton;

// The top bar of the storage pages: the title, and the back control once the page is on a
// stack with a page beneath.
class StorageTitleBar final : public OvixTopBar
{
public:
    StorageTitleBar(const OvixTheme &theme, const QString &title, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppBarBackButton *back_ = nullptr;
};

// A row of a storage list on the card colour, a divider under it; clickable when it has an
// action (its labels let the clicks through).
class StorageTapRow final : public QAbstractButton
{
public:
    StorageTapRow(const OvixTheme &theme, const QString &key, int height, QWidget *parent = nullptr);

    QHBoxLayout *line() const { return line_; }
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(action_); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor card_;
    QColor divider_;
    QColor hover_;
    QHBoxLayout *line_;
    std::function<void()> action_;
};

// A destructive action: its text centred in red at 17 px, at least 56 high, on the card colour.
// A busy action shows and ignores taps.
class StorageDangerAction final : public QAbstractButton
{
public:
    StorageDangerAction(const OvixTheme &theme, const QString &text, const QString &key, QWidget *parent = nullptr);

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor card_;
    QColor hover_;
    QFont font_;
    std::function<void()> action_;
    bool busy_ = false;
};

// The scrolling column of a storage page, filled anew on every change, keeping its position.
class StorageListBody final : public QWidget
{
public:
    explicit StorageListBody(QWidget *parent = nullptr);
    void refill(const std::function<void(QVBoxLayout *column)> &fill);
    QScrollArea *scroll() const { return scroll_; }

private:
    QScrollArea *scroll_;
};

// A plain-text label in the theme's font at that pixel size, keyed and coloured.
QLabel *storageLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                     const QString &key = {}, bool bold = false);
// A label that lets clicks reach the row it sits on.
QLabel *storageRowLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                        const QString &key = {});
// The forward chevron at the end of a row that opens a page.
QWidget *storageChevron(const QColor &colour);

// A question in the shared sheet: "取消" answers no, the red "清理" (keyed) yes; dismissing it
// answers no.
QCoro::Task<bool> storageAskClear(QWidget *anchor, OvixTheme theme, QString title, QString text,
                                  QString confirmKey);

} // namespace orvane
