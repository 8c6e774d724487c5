#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace orvane {

struct SkinPalette;

// A red pill with a white count, at least 16 by 16; hidden below 1, "99+" from 100.
class DskContactBadge final : public QWidget
{
public:
    explicit DskContactBadge(const QString &key, QWidget *parent = nullptr);
    void setCount(int count);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
};

// The fixed "新的朋友" entry above the contacts, 58 high; a click anywhere on it opens the
// friend requests.
class DskNewFriendsEntry final : public QWidget
{
public:
    DskNewFriendsEntry(const SkinPalette &palette, QWidget *parent = nullptr);
    void setPending(int pending);
    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    DskContactBadge *badge() const { return badge_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadge();

    const SkinPalette *palette_;
    DskContactBadge *badge_;
    std::function<void()> onClick_;
};

// The fixed entries under the new-friends entry, 58 high: "添加朋友", then "分组标签"; a click
// anywhere on one opens its page.
enum class DskContactShortcutKind { addFriend, contactTags };

class DskContactShortcut final : public QWidget
{
public:
    DskContactShortcut(DskContactShortcutKind kind, const SkinPalette &palette, QWidget *parent = nullptr);
    DskContactShortcutKind kind() const { return kind_; }
    QString text() const;
    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DskContactShortcutKind kind_;
    const SkinPalette *palette_;
    std::function<void()> onClick_;
};

// The letter index over the list's right edge: one 18 by 16 cell per section.
class DskContactIndexBar final : public QWidget
{
public:
    static constexpr int kWidth = 18;
    static constexpr int kCellHeight = 16;

    DskContactIndexBar(const SkinPalette &palette, std::function<void(const QString &letter)> onPick,
                       QWidget *parent = nullptr);
    void setLetters(const QStringList &letters);
    const QStringList &letters() const { return letters_; }

private:
    const SkinPalette *palette_;
    std::function<void(const QString &)> onPick_;
    QStringList letters_;
};

} // namespace orvane
