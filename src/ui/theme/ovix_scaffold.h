#pragma once

#include "ui/theme/ovix_theme.h"
#include "ui/theme/ovix_window.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace orvane {

// The top bar of a page: the theme's bar colours, a centred title, an optional leading control.
class OvixTopBar : public QWidget
{
public:
    OvixTopBar(const OvixTheme &theme, const QString &title, QWidget *parent = nullptr);

    QString title() const { return title_; }
    void setLeading(QWidget *leading);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OvixTopBarTheme bar_;
    QFont font_;
    QString title_;
    QPointer<QWidget> leading_;
};

// The page frame of most pages: top bar, body inside the safe area, bottom bar, a floating
// button at the bottom end, on the theme's page background unless told otherwise.
class OvixScaffold : public QWidget
{
public:
    static constexpr int kFloatingMargin = 16;

    explicit OvixScaffold(const OvixTheme &theme, QWidget *parent = nullptr);

    void setAppBar(QWidget *appBar);
    void setBody(QWidget *body);
    void setBackgroundColor(std::optional<QColor> colour);
    void setFloatingActionButton(QWidget *button);
    void setBottomNavigationBar(QWidget *bar);
    void setMediaInsets(const MediaInsets &media);

    QWidget *safeArea() const { return safeArea_; }
    QColor backgroundColor() const { return background_.value_or(pageBg_); }
    // The padding under the body that keeps it clear of the system's gesture area.
    int bodyBottomPadding() const;
    // Where floating things (the floating button, toasts) rest on: the top of the bottom bar.
    int floatingBottom() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void replace(QPointer<QWidget> &slot, QWidget *widget, QVBoxLayout *layout, int index);
    void placeFloatingButton();

    QColor pageBg_;
    std::optional<QColor> background_;
    MediaInsets media_;
    QVBoxLayout *column_ = nullptr;
    QWidget *safeArea_ = nullptr;
    QVBoxLayout *safeColumn_ = nullptr;
    QPointer<QWidget> appBar_, body_, bottomBar_, floating_;
};

// The frame of a page body that adapts to the window. There is one layout, the compact one
// ("layout-compact"), holding the child as its primary pane ("pane-primary"); it has no
// behaviour of its own.
class OvixAdaptiveFrame : public QWidget
{
public:
    explicit OvixAdaptiveFrame(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    QWidget *primaryPane() const { return primary_; }

private:
    QWidget *primary_ = nullptr;
    QPointer<QWidget> child_;
};

} // namespace orvane
