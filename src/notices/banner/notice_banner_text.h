#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <memory>

class QTextLayout;

namespace orvane {

class OvixTheme;

// One notice in the banner as a few lines: its title semi-bold in the accent colour, two
// spaces, then its text; cut with an ellipsis after kMaxLines lines. Laid out with
// QTextLayout from plain strings, so the notice's text is never read as markup.
class NoticeBannerText : public QWidget
{
public:
    static constexpr int kMaxLines = 3;
    static constexpr int kPreferredWidth = 320;

    NoticeBannerText(const QString &title, const QString &text, const OvixTheme &theme, QWidget *parent = nullptr);
    ~NoticeBannerText() override;

    // What is laid out: title, two spaces, text (line breaks kept).
    QString fullText() const { return full_; }
    // Whether the text needs more than kMaxLines lines at the width and is cut.
    bool elidedAt(int width) const;
    // The lines shown at the width (at most kMaxLines).
    int lineCountAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Lines;
    Lines layOut(int width) const;

    QString full_;
    int titleLength_;
    QFont font_, titleFont_;
    QColor titleColour_, textColour_;
};

} // namespace orvane
