#pragma once

#include "desktop/shell/win_avatar.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class OvixAvatar;
struct SkinPalette;

// The pieces the settings, me and about panes share; they draw with the dark palette.
const SkinPalette &dskSettingsPalette();

// A plain-text label with a key.
QLabel *dskSettingsLabel(const QString &text, const QString &key, int pixelSize, const QColor &colour,
                         bool semibold = false);

// A rounded panel with an inner margin; content goes into column().
class DskSettingsCard final : public QWidget {
public:
    explicit DskSettingsCard(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return column_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *column_;
};

// A full-width 44 pixel button with a centred semibold label, red when dangerous. Without an
// action it looks the same and ignores taps.
class DskSettingsAction final : public QAbstractButton {
public:
    static constexpr int kHeight = 44;
    DskSettingsAction(const QString &label, const QString &key, bool danger, std::function<void()> action,
                      QWidget *parent = nullptr);
    bool hasAction() const { return bool(action_); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool danger_;
    std::function<void()> action_;
};

// One line of text cut with an ellipsis at the available width.
class DskSettingsElided final : public QWidget {
public:
    DskSettingsElided(const QString &text, const QString &key, int pixelSize, const QColor &colour, bool semibold,
                      QWidget *parent = nullptr);
    const QString &text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QColor colour_;
};

// Runs an operation a tap started; its failure was already shown or is not shown at all.
void dskSettingsDetach(QCoro::Task<void> task);

// The own avatar: the picture at the address once the loader has it, else the glyph; round.
OvixAvatar *dskOwnAvatar(int size, const QString &glyph, const std::optional<QString> &url,
                         const WinPictureLoader &loader);

} // namespace orvane
