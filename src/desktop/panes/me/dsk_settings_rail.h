#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

struct DskSettingsGroup;

// The settings pane's group list in the list column. The current group's row shows selected;
// a tap on a row asks the select action for its group, and the shell rebuilds with it.
class DskSettingsRail final : public QWidget {
public:
    DskSettingsRail(const QString &current, std::function<void(const QString &group)> onSelect,
                    QWidget *parent = nullptr);
    void setCurrent(const QString &current);
    const QString &current() const { return current_; }

private:
    QString current_;
};

// One group row: a tinted background, an accent bar and a semibold label when selected.
class DskSettingsGroupRow final : public QAbstractButton {
public:
    static constexpr int kHeight = 44;
    DskSettingsGroupRow(const DskSettingsGroup &group, std::function<void()> action, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool selected_ = false;
};

} // namespace orvane
