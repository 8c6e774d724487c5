#include "contacts/person_chain.h"
#include "contacts/person_name_book.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(PersonChainTest, TheFirstUsableNameWinsInChainOrder)
{
    PersonNameBook book([] { return std::shared_ptr<NameBookStore>(); });
    book.rememberRemark(QStringLiteral("ov20"), QStringLiteral("老二"));
    book.rememberNickname(QStringLiteral("ov20"), QStringLiteral("二号书名"));
    book.rememberNickname(QStringLiteral("ov30"), QStringLiteral("三号书名"));
    struct Case
    {
        const char *name;
        QString accid;
        std::optional<QString> nickname, remark, teamNick;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {"a given remark first", "ov20", "二号", "给的备注", "群里的二", "给的备注"},
        {"then the stored remark", "ov20", "二号", std::nullopt, "群里的二", "老二"},
        {"then the team nickname", "ov30", "三号", std::nullopt, "群里的三", "群里的三"},
        {"then the nickname", "ov30", "三号", std::nullopt, "  ", "三号"},
        {"then the stored nickname", "ov30", "用户", std::nullopt, std::nullopt, "三号书名"},
        {"the id itself never counts", "ov40", " ov40 ", std::nullopt, std::nullopt, std::nullopt},
        {"a given remark naming the id is skipped", "ov200001", "二〇", "OV200001 ", std::nullopt, "二〇"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(personChainLabel(c.accid, c.nickname, c.remark, c.teamNick, book), c.label);
        EXPECT_EQ(personChainName(c.accid, c.nickname, c.remark, c.teamNick, book), c.label.value_or("用户"));
    }
}

} // namespace
} // namespace orvane::test
