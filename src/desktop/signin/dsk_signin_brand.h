#pragma once

#include <QRgb>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvane {

class DskWindowMemory;

inline constexpr QRgb kSignInBrandBackground = 0xFF111312;
// The form panel beside the brand, in the sign-in window and in the flows' chrome.
inline constexpr QRgb kSignInFormBackground = 0xFFF5F6F7;

// The sign-in window's left panel on near black: a 42-high drag strip at the top, the brand
// mark, welcome name, second name line and slogan centred, the copyright line at the bottom.
class DskSignInBrand : public QWidget
{
public:
    static constexpr int kStripHeight = 42;
    static constexpr int kMarkSize = 120;
    static constexpr int kBottomInset = 18;

    DskSignInBrand(std::shared_ptr<DskWindowMemory> window, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The brand's column on a dark panel, in white: the mark, welcome name, second name line and
// slogan centred, the copyright line at the bottom. The sign-in window and the flows' chrome
// share it.
void dskAddBrandColumn(QVBoxLayout &column, QWidget *owner);

// The two equal tabs of the mode segment in a white pill: "扫码登录" and "账号密码".
class DskSignInSegment : public QWidget
{
public:
    static constexpr int kWidth = 280;
    static constexpr int kInset = 4;
    static constexpr int kTabHeight = 32;

    explicit DskSignInSegment(QWidget *parent = nullptr);

    // 0 the QR tab, 1 the password tab.
    void setSelected(int index);
    int selected() const { return selected_; }
    void setEnabledTabs(bool enabled);
    QWidget *tab(int index) const { return tabs_[index]; }
    void setOnTab(std::function<void(int)> onTab) { onTab_ = std::move(onTab); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *tabs_[2];
    int selected_ = 0;
    std::function<void(int)> onTab_;
};

} // namespace orvane
