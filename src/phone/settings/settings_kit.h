#pragma once

#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class DskSwitch;
class FriendListBody;
class FriendPageBar;
class FriendTapRow;

// The frame of every settings page: the top bar (with the back control once there is a page
// beneath) over a scrolling list that is filled anew on every change. The page follows its
// window's theme: a change of skin or weight refills it in the new colours at once.
class SettingsPageFrame : public QWidget
{
public:
    SettingsPageFrame(OvixTheme theme, QString title, QWidget *parent = nullptr);

    const OvixTheme &theme() const { return theme_; }
    // Fills the list again from the page's present state, keeping the scroll position.
    void refresh();

protected:
    virtual void fill(QVBoxLayout *column) = 0;
    // A row fixed under the list; none by default.
    virtual QWidget *footer() { return nullptr; }
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void dropFooter();

    OvixTheme theme_;
    QString title_;
    QVBoxLayout *layout_;
    QPointer<FriendPageBar> bar_;
    QPointer<FriendListBody> list_;
    QPointer<QWidget> footer_;
    bool themeBound_ = false;
};

// A full-width row, at least 56 high, that runs `action` when tapped (none: it only shows):
// the title, the value under it when given (keyed `valueKey`), and the chevron.
struct SettingsRowSpec
{
    QString key;
    QString title;
    std::optional<QString> subtitle;
    QString subtitleKey;
    // A value at the right end, before the chevron.
    std::optional<QString> trailing;
    QString trailingKey;
    bool chevron = true;
    std::optional<QColor> titleColour;
    std::function<void()> action;
};
FriendTapRow *settingsRow(const OvixTheme &theme, const SettingsRowSpec &spec);

// An on/off row: the title (and a caption under it), the switch at the right end. A change
// asks `onChange` with the new value; the switch shows what it is given next.
DskSwitch *settingsSwitch(const OvixTheme &theme, QVBoxLayout *column, const QString &key, const QString &title,
                          const std::optional<QString> &caption, bool on, std::function<void(bool)> onChange);

QWidget *settingsGap(int height);
// A thin line across the list, starting `indent` from the left.
QWidget *settingsDivider(const OvixTheme &theme, int indent);
// A small caption on a band across the page.
QLabel *settingsSectionHeader(const OvixTheme &theme, const QString &text, const QString &key = {});
QLabel *settingsLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                      const QString &key = {});
// The check mark of a chosen row, in the accent colour.
QLabel *settingsCheck(const OvixTheme &theme, int pixelSize, const QString &key = {});

inline constexpr QRgb kSettingsAccent = 0xFF2F6B49;
inline constexpr QRgb kSettingsDanger = 0xFFFA5151;

// One row of a choice sheet.
struct SettingsChoice
{
    QString label;
    QVariant value;
    QString key;
    bool checked = false;
};
// A sheet without a title, with its close control, offering the rows: the chosen row's value,
// an invalid one when it is closed otherwise.
QCoro::Task<QVariant> settingsChoose(QWidget *anchor, OvixTheme theme, QList<SettingsChoice> rows);

// Pushes `page` on the window stack of `from` and gives its result; the page is dropped when
// there is no stack.
QCoro::Task<QVariant> pushSettingsPage(QWidget *from, QWidget *page, QString name);

// Closes the page that holds `inside` when it is on a stack above another page.
void closeSettingsPage(QWidget *inside);

} // namespace orvane
