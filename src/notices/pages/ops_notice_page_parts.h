#pragma once

#include "ui/theme/ovix_scaffold.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace orvane {

class AppBarBackButton;
class OvixButton;

// The title bar of the notice pages: the centred title, and the back control when the page was
// pushed over another and the host allows one.
class OpsNoticeTitleBar final : public OvixTopBar
{
public:
    OpsNoticeTitleBar(const OvixTheme &theme, const QString &title, bool backAllowed, QWidget *parent = nullptr);

    AppBarBackButton *backButton() const { return back_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool backAllowed_;
    AppBarBackButton *back_ = nullptr;
};

// The centred loading indicator over "加载中".
class OpsNoticeLoadingPane final : public QWidget
{
public:
    OpsNoticeLoadingPane(const OvixTheme &theme, const QString &key, QWidget *parent = nullptr);
};

// A centred line of text over a filled "重试" button: the failure or the empty state of a page.
class OpsNoticeMessagePane final : public QWidget
{
public:
    OpsNoticeMessagePane(const OvixTheme &theme, const QString &retryKey, std::function<void()> retry,
                         QWidget *parent = nullptr);

    // The text takes the key of the state it tells of, so that each state is found by its own.
    void setMessage(const QString &text, const QString &key, const QColor &colour);
    QLabel *text() const { return text_; }
    OvixButton *retry() const { return retry_; }

private:
    QLabel *text_;
    OvixButton *retry_;
};

// A plain-text label (outside text is never read as markup) in the theme's body font.
QLabel *opsNoticeLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                       const QString &key = {});

} // namespace orvane
