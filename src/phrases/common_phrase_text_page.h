#pragma once

#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace orvane {

class FriendPageBar;

// Typing a text phrase: "添加文字话术" for a new one, "编辑话术" with the phrase's text. "保存"
// closes it with the trimmed text; going back closes it with none.
class CommonPhraseTextPage final : public OvixScaffold
{
public:
    static constexpr int kMinLines = 6;
    static constexpr int kMaxLines = 16;

    explicit CommonPhraseTextPage(std::optional<QString> initial, OvixTheme theme = ovixSnowTheme(),
                                  QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return field_; }
    // The "保存" action: a blank text shows "请输入话术内容" and the page stays.
    void save();

    // The closing result of the page: the text, none for an invalid result.
    static std::optional<QString> resultText(const QVariant &result);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void limitText();
    void fitHeight();

    OvixTheme theme_;
    FriendPageBar *bar_;
    QPlainTextEdit *field_;
    QLabel *counter_;
    bool limiting_ = false;
};

} // namespace orvane
