#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace orvane {

class OvixTheme;

// The check mark of the selected option: a painted tick in the accent.
class DskSourceMark : public QWidget
{
public:
    static constexpr int kSide = 18;

    explicit DskSourceMark(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One option of the data-source pick: a white card with a title over a subtitle; the selected
// one has an accent border of 1.5 and the check mark at its right end.
class DskSourceOption : public QWidget
{
public:
    static constexpr int kRadius = 12;
    static constexpr int kInsetX = 14;
    static constexpr int kInsetY = 12;
    static constexpr double kSelectedBorder = 1.5;

    DskSourceOption(const OvixTheme &theme, const QString &key, const QString &title, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    QWidget *mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor idleBorder_;
    QLabel *subtitle_;
    DskSourceMark *mark_;
    bool selected_ = false;
    std::function<void()> onTap_;
};

} // namespace orvane
