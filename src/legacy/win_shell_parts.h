#pragma once

#include "desktop/shell/win_avatar_look.h"
#include "legacy/win_shell_state.h"
#include "legacy/win_thread_view.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace orvane {

// The small pieces the legacy shell is built of.

// A letter avatar (or the picture once loaded) of the desktop skin.
class WinFace final : public QWidget
{
public:
    WinFace(WinAvatarSpec spec, QWidget *parent = nullptr);
    void setSpec(WinAvatarSpec spec);
    const WinAvatarSpec &spec() const { return spec_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WinAvatarSpec spec_;
};

// The navigation rail: the own avatar and the three pane buttons.
class WinRail final : public QWidget
{
    Q_OBJECT
public:
    explicit WinRail(const OvixTheme &theme, QWidget *parent = nullptr);
    void show(WinNav pane, const QString &ownName, const std::optional<QString> &ownAvatarUrl);
    using QWidget::show;

Q_SIGNALS:
    void chosen(WinNav pane);

private:
    WinFace *own_;
    QList<QAbstractButton *> buttons_;
};

// A 1-wide vertical rule.
class WinRule final : public QWidget
{
public:
    WinRule(QColor colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
};

class WinChatHeader final : public QWidget
{
public:
    WinChatHeader(const OvixTheme &theme, QWidget *parent = nullptr);
    WinFace *face() const { return face_; }
    QLabel *title() const { return title_; }
    QLabel *subtitle() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    WinFace *face_;
    QLabel *title_;
    QLabel *subtitle_;
};

// The review composer: the field and the send control, which is always enabled.
class WinComposerStrip final : public QWidget
{
    Q_OBJECT
public:
    WinComposerStrip(const OvixTheme &theme, QWidget *parent = nullptr);
    QLineEdit *field() const { return field_; }

Q_SIGNALS:
    void sendTapped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    QLineEdit *field_;
};

class WinContactRow final : public QWidget
{
public:
    WinContactRow(const OvixTheme &theme, const WinMockContact &contact, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
};

// The me pane's own form (review samples, or the placeholder without the me page).
class WinMeForm final : public QWidget
{
    Q_OBJECT
public:
    WinMeForm(const OvixTheme &theme, bool review, bool switchOn, QWidget *parent = nullptr);

Q_SIGNALS:
    void switchFlipped();
};

// The sample messages of one review thread.
class WinSampleMessages final : public QWidget
{
public:
    WinSampleMessages(const OvixTheme &theme, const WinMockThread &thread, const QList<WinMockMessage> &messages,
                      QWidget *parent = nullptr);
};

// Maximum bubble width: the available width minus 88, within 140..420.
double winBubbleMaxWidth(double available);

QWidget *winListHeader(const OvixTheme &theme, const QString &title, const QString &label, bool mockChip,
                       QWidget *parent);
QLineEdit *winSearchBox(const OvixTheme &theme, QWidget *parent);
QLabel *winCentredText(const OvixTheme &theme, const QString &key, QWidget *parent);
QWidget *winPhaseNote(const OvixTheme &theme, const QString &title, const QString &text);
QWidget *winMockChip(QWidget *parent);
// A holder for a widget that comes and goes (the home's chat stage, the panes).
QWidget *winPaneHost(QWidget *parent);
// Shows `pane` alone in the holder; the widgets it showed before are hidden, not deleted.
void winPlaceInHost(QWidget *host, QWidget *pane);

} // namespace orvane
