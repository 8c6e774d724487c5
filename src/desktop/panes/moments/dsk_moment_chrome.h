#pragma once

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;
class QTextDocument;

namespace orvane {

struct SkinPalette;

inline constexpr QRgb kDskMomentRed = 0xFFFA5151;

// A label for outside text: plain text only, in a pixel size and colour.
QLabel *dskMomentLabel(const QString &text, const QString &key, int pixelSize, const QColor &colour,
                       bool semibold = false, QWidget *parent = nullptr);

// A one-line label that cuts its text with an ellipsis instead of growing.
class DskMomentElided final : public QWidget
{
public:
    DskMomentElided(const QString &text, int pixelSize, QColor colour, bool semibold = false, QWidget *parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QColor colour_;
};

// A name and a text flowing as one wrapped paragraph in two colours; both stay plain text.
class DskMomentNamedLine final : public QWidget
{
public:
    DskMomentNamedLine(const QString &name, QColor nameColour, const QString &text, QColor textColour, int pixelSize,
                       bool semiboldName, QWidget *parent = nullptr);
    ~DskMomentNamedLine() override;

    QString plainText() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QTextDocument> document_;
};

// The 48 px title bar of every moments screen: an optional leading control, the title and the
// trailing controls, over a divider.
class DskMomentBar final : public QWidget
{
public:
    static constexpr int kHeight = 48;

    DskMomentBar(const SkinPalette &palette, const QString &title, QWidget *leading = nullptr, QWidget *parent = nullptr);
    void addTrailing(QWidget *control);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_, divider_;
    QHBoxLayout *row_;
};

// A text button in the accent colour; without an action it is greyed and disabled.
QWidget *dskMomentHeadButton(const SkinPalette &palette, const QString &key, const QString &label,
                             std::function<void()> action, QWidget *parent = nullptr);

// The loading placeholder: four grey blocks.
QWidget *dskMomentSkeleton(const SkinPalette &palette);

// A centred text with an optional retry button below, for error and empty bodies.
QWidget *dskMomentNotice(const SkinPalette &palette, QWidget *content);

// Asks before a delete; true only when "删除" was pressed.
QCoro::Task<bool> dskMomentConfirm(QWidget *anchor, QString confirmKey, QString dialogKey, QString message,
                                   const SkinPalette &palette, QString title);

// The window's message bar; nothing when the widget has no window.
void dskMomentToast(QWidget *from, const QString &text);

// Fills a widget with a colour.
void dskMomentFill(QWidget *widget, const QColor &colour);

} // namespace orvane
