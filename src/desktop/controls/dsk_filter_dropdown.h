#pragma once

#include "ui/theme/app_colors.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVBoxLayout;

namespace orvane {

// One entry of a filter dropdown: the value handed back on a pick (a person, a team, …),
// the label shown and matched, and a secondary text matched but not shown.
struct DskFilterOption
{
    QVariant value;
    QString label;
    QString secondary;
};

// Indices of the options shown for a field text: all of them for a blank text, otherwise
// those whose label or secondary text the text fuzzily hits; in their order.
QList<qsizetype> dskShownOptions(const QList<DskFilterOption> &options, const QString &text);

// A search field with a panel of matching entries below it while the field has the focus.
// A press on an entry hands its value to the pick action, clears the field and drops the
// focus, which closes the panel.
class DskFilterDropdown : public QWidget
{
public:
    DskFilterDropdown(const SkinPalette &palette, const QString &fieldKey, const QString &hint, QWidget *parent = nullptr);

    void setOptions(QList<DskFilterOption> options);
    void setOnPick(std::function<void(const QVariant &)> onPick) { onPick_ = std::move(onPick); }
    // Called with the whole field text on every change.
    void setOnQuery(std::function<void(const QString &)> onQuery) { onQuery_ = std::move(onQuery); }

    QLineEdit *field() const { return field_; }
    bool isOpen() const { return open_; }
    void pick(qsizetype index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    const SkinPalette *palette_;
    QLineEdit *field_;
    QWidget *panel_;
    QVBoxLayout *rows_;
    QList<DskFilterOption> options_;
    std::function<void(const QVariant &)> onPick_;
    std::function<void(const QString &)> onQuery_;
    bool open_ = false;
};

} // namespace orvane
