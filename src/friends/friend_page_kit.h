#pragma once

#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace orvane {

class OvixPullRefresh;

class AppBarBackButton;
class FriendFaces;
class OvixAvatar;
class OvixButton;

// The top bar of the friends pages: the back control when there is a page to return to, the
// centred title and a trailing control.
class FriendPageBar final : public QWidget
{
public:
    FriendPageBar(const OvixTheme &theme, const QString &title, const QString &titleKey = {},
                  QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QLabel *titleLabel() const { return title_; }
    // The bar takes the control; the same control again only places it anew (its size changed).
    void setTrailing(QWidget *trailing);
    AppBarBackButton *backButton() const { return back_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();

    OvixTopBarTheme bar_;
    QLabel *title_;
    AppBarBackButton *back_ = nullptr;
    QPointer<QWidget> trailing_;
};

// A row of a friends list that runs its action when clicked (none: it only shows), with a
// divider under it.
class FriendTapRow final : public QWidget
{
public:
    FriendTapRow(const OvixTheme &theme, const QString &key, int height, QWidget *parent = nullptr);

    QHBoxLayout *line() const { return line_; }
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(action_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor divider_;
    QColor hover_;
    QHBoxLayout *line_;
    std::function<void()> action_;
    bool hovered_ = false;
};

// The three dots of a title bar's menu button ("更多").
class FriendMenuButton final : public QAbstractButton
{
public:
    FriendMenuButton(QColor colour, const QString &key, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
};

// A block of rows on the card colour with rounded corners, its rows stretched to full width
// (the profile pages group their rows so).
class FriendBlock final : public QWidget
{
public:
    FriendBlock(const OvixTheme &theme, const QString &key, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return column_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
    QVBoxLayout *column_;
};

// The scrolling list of a friends page, filled anew on every change of its state.
class FriendListBody final : public QWidget
{
public:
    explicit FriendListBody(QWidget *parent = nullptr);

    // Empties the list and lets `fill` add to the new one, keeping the scroll position.
    void refill(const std::function<void(QVBoxLayout *column)> &fill);
    QWidget *content() const { return content_; }
    QScrollArea *scroll() const { return scroll_; }

    // Makes the list a pull-to-refresh list under `key` (pulling it past its top runs `refresh`
    // once, with the spinner) that F5 on `page` refreshes as well. Once per list.
    OvixPullRefresh *pullToRefresh(const QString &key, std::function<QCoro::Task<void>()> refresh,
                                   const SkinPalette &palette, QWidget *page);
    OvixPullRefresh *pull() const { return pull_; }

private:
    QScrollArea *scroll_;
    QWidget *content_ = nullptr;
    OvixPullRefresh *pull_ = nullptr;
};

class FriendFailedPane;

// The body of a friends list page: the loading view, the list and the page's other panes, one
// shown at a time (the loading view until the page says otherwise).
class FriendPageStack final : public QWidget
{
public:
    explicit FriendPageStack(const OvixTheme &theme, QWidget *parent = nullptr);

    FriendListBody *list() const { return list_; }
    void addPane(QWidget *pane);
    void showLoading();
    void showList();
    void showPane(QWidget *pane);
    // The loading view while `loading`, else the failed pane with `error` when there is one; true
    // when either shows, so the page has no list to show.
    bool showLoadingOrFailure(bool loading, const std::optional<QString> &error, FriendFailedPane *failed);

private:
    QStackedLayout *stack_;
    QWidget *loading_;
    FriendListBody *list_;
};

// The pane of a list page whose load failed: the reason, centred, over a filled retry button.
class FriendFailedPane final : public QWidget
{
public:
    FriendFailedPane(const OvixTheme &theme, const QColor &textColour, const QString &textKey,
                     const QString &retryKey, std::function<void()> retry, QWidget *parent = nullptr);

    void setText(const QString &text);

private:
    QLabel *text_;
};

// A plain-text label in the theme's font of that size, optionally keyed and coloured.
QLabel *friendLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                    const QString &key = {});
// The large loading indicator, centred.
QWidget *friendLoadingView(const OvixTheme &theme);
// A text button in the theme's accent (or the given colour).
OvixButton *friendTextButton(const OvixTheme &theme, const QString &text, const QString &key,
                             std::optional<QColor> colour = std::nullopt);
// A face of a person, its picture from `faces` once it arrives; rounded by `radius` (8 when
// none, half the size for a circle).
OvixAvatar *friendAvatar(const OvixTheme &theme, int size, const QString &name, const std::optional<QString> &url,
                         FriendFaces *faces, std::optional<double> radius = std::nullopt);
// The "+" mark before the add and create rows.
QWidget *friendAddMark(const OvixTheme &theme);
// `content` (a switch row, say) inset as the tap rows of a block are: 16 px from the left, 12
// from the right, so its label and control line up with theirs.
QHBoxLayout *friendRowInset(QWidget *content);
// The forward chevron at the right end of a row that opens a page.
QWidget *friendChevron(const QColor &colour);
// The row at the head of a list that adds or creates: the add mark and its label in the accent.
FriendTapRow *friendActionRow(const OvixTheme &theme, const QString &key, const QString &text,
                              std::function<void()> action);
// A list's error line, red and wrapped.
QLabel *friendErrorLine(const OvixTheme &theme, const QString &text, const QString &key);
// The centred line a list shows while it has nothing.
QLabel *friendEmptyLine(const OvixTheme &theme, const QString &text, const QString &key);

// A search (or filter) field: placeholder and accessible name `hint`, a clear button, 36 high.
QLineEdit *friendSearchField(const OvixTheme &theme, const QString &hint, const QString &key);
// Repaints `list` whenever a face arrives in `faces` (none: never).
void repaintOnFaces(FriendFaces *faces, QListView *list);
// Readies a list of painted picker rows: no selection, no frame, no sideways scrolling, smooth
// scrolling, hover tracking and the page's colour behind the rows.
void setupFriendPickList(QListView *list, const SkinPalette &colours);

// The body of a picker page: the "搜索" field over a stack of the loading view, the failure (its
// text over "重试"), the list and the empty line. Keys are `prefix` followed by "-search",
// "-error", "-retry", "-list" and "-empty"; the page gives the list its model and delegate and the
// retry button its action.
struct FriendSearchBody
{
    QWidget *widget = nullptr;
    QLineEdit *search = nullptr;
    QStackedLayout *stack = nullptr;
    QWidget *loading = nullptr;
    QWidget *failed = nullptr;
    QLabel *failedText = nullptr;
    OvixButton *retry = nullptr;
    QListView *list = nullptr;
    QLabel *empty = nullptr;

    void showLoading() const;
    void showFailed(const QString &error) const;
    void showEmpty(const QString &text) const;
    void showList() const;
};
FriendSearchBody friendSearchBody(const OvixTheme &theme, const QString &prefix, QWidget *loading);

// A question in the shared modal sheet: its text over a "取消" button and the confirming one.
struct FriendConfirm
{
    QString title;
    QString text;
    QString textKey;
    QString cancelKey;
    // Makes the confirming button when the sheet is built.
    std::function<OvixButton *()> confirm;
    // The sheet's own key, when it has one.
    QString sheetKey;
};

// Asks over the window of `anchor`: true only when the confirming button answered.
QCoro::Task<bool> friendConfirm(QWidget *anchor, OvixTheme theme, FriendConfirm ask);

// One row of a choice sheet: its text, the value it answers with, its key, the colour of its
// text (the primary text's when none) and an optional mark before it.
struct FriendChoice
{
    QString label;
    QString value;
    QString key;
    std::optional<QColor> colour;
    QString mark;
};

// A sheet titled `title` over the window of `anchor` offering the rows: the chosen row's
// value, none when it is dismissed.
QCoro::Task<std::optional<QString>> friendChoose(QWidget *anchor, OvixTheme theme, QString title,
                                                 QList<FriendChoice> rows);

// The colour of error texts on these pages.
inline constexpr QRgb kFriendErrorColour = 0xFFFA5151;

} // namespace orvane
