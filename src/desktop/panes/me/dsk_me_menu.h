#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

// One entry of the me menu.
struct DskMeEntry {
    QString id;
    QString label;
};

// favorites 收藏, moments 朋友圈, emoji 表情, phrases 常用话术, feedback 反馈建议, settings 设置, about with the
// given label ("关于", or "版本更新" while a newer release is held).
QList<DskMeEntry> dskMeEntries(const QString &lastLabel);

// The me pane's list in the list column: seven 48 pixel rows, each running the action with its
// entry id. No row shows as selected.
class DskMeMenu final : public QWidget {
public:
    DskMeMenu(const QString &lastLabel, std::function<void(const QString &id)> onChoose, QWidget *parent = nullptr);
    // The last row's label can change while the menu stays.
    void setLastLabel(const QString &label);
};

// One row of the me menu: its label and a forward arrow.
class DskMeRow final : public QAbstractButton {
public:
    static constexpr int kHeight = 48;
    DskMeRow(const DskMeEntry &entry, std::function<void()> action, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A centred grey text on the dark stage, for entries without a desktop page.
class DskMeGap final : public QWidget {
public:
    DskMeGap(const QString &text, const QString &key, QWidget *parent = nullptr);
};

} // namespace orvane
