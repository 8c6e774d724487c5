#include "core/base/redact.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct RedactCase
{
    const char *input;
    const char *expected;
};

class RedactTest : public ::testing::TestWithParam<RedactCase>
{
};

TEST_P(RedactTest, MasksSecrets)
{
    EXPECT_EQ(redact(QString::fromUtf8(GetParam().input)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedactTest,
    ::testing::Values(
        // the key-word forms: key word as written, separator and blanks vanish with the value
        RedactCase{"token=abc123", "token=[已遮蔽]"},
        RedactCase{"TOKEN : abc", "TOKEN=[已遮蔽]"},
        RedactCase{"my Password=  hunter2 next", "my Password=[已遮蔽] next"},
        RedactCase{"secret:x", "secret=[已遮蔽]"},
        RedactCase{"access_token=zz", "access_token=[已遮蔽]"},
        RedactCase{"bearer: abc", "bearer=[已遮蔽]"},
        RedactCase{"ToKeN\t=\t v rest", "ToKeN=[已遮蔽] rest"},
        RedactCase{"SECRET = a:b=c;d", "SECRET=[已遮蔽]"},
        RedactCase{"token= ", "token= "},
        RedactCase{"tokens expire", "tokens expire"},
        RedactCase{"token=0123456789abcdef0123456789abcdef", "token=[已遮蔽]"},
        // long hexadecimal runs
        RedactCase{"id 0123456789abcdef0123456789ABCDEF end", "id [已遮蔽] end"},
        RedactCase{"id 0123456789abcdef0123456789abcde end", "id 0123456789abcdef0123456789abcde end"},
        RedactCase{"x0123456789abcdef0123456789abcdef", "x0123456789abcdef0123456789abcdef"},
        RedactCase{"0123456789abcdef0123456789abcdefg", "0123456789abcdef0123456789abcdefg"},
        RedactCase{"(0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef)", "([已遮蔽])"},
        RedactCase{"01234567890123456789012345678901", "[已遮蔽]"},
        RedactCase{"a 0123456789abcdef0123456789abcdef-0123456789abcdef0123456789ABCDEF", "a [已遮蔽]-[已遮蔽]"},
        // forms that used to leak
        RedactCase{"Authorization: Bearer eyJhbGciOi.payload.sig", "Authorization=[已遮蔽]"},
        RedactCase{"header Bearer eyJhbGciOi.payload.sig sent", "header Bearer=[已遮蔽] sent"},
        RedactCase{R"({"token":"s3cr3t","user":"u1"})", R"({"token":"[已遮蔽]","user":"u1"})"},
        RedactCase{R"({"im_token" : "a\"b","n":1})", R"({"im_token":"[已遮蔽]","n":1})"},
        RedactCase{R"({"password": 123456})", R"({"password":"[已遮蔽]"})"},
        RedactCase{R"({"Authorization":"Bearer abc"})", R"({"Authorization":"[已遮蔽]"})"},
        RedactCase{"no secrets here", "no secrets here"},
        // an authorization header of any scheme loses its whole value
        RedactCase{"Authorization: Basic dXNlcjpwYXNz", "Authorization=[已遮蔽]"},
        RedactCase{"Proxy-Authorization: Basic dXNlcjpwYXNz next", "Proxy-Authorization=[已遮蔽] next"},
        RedactCase{"authorization=Digest abc", "authorization=[已遮蔽]"},
        RedactCase{"Authorization: dXNlcjpwYXNz", "Authorization=[已遮蔽]"},
        RedactCase{"authorization failed", "authorization failed"},
        // members of a JSON document logged inside a JSON string
        RedactCase{R"({\"token\":\"S3cr3t\",\"user\":\"u1\"})", R"({\"token\":\"[已遮蔽]\",\"user\":\"u1\"})"},
        RedactCase{R"(body={\"im_token\" : \"a\\\"b\\\\c\",\"n\":1})", R"(body={\"im_token\":\"[已遮蔽]\",\"n\":1})"},
        RedactCase{R"({\"password\":123456})", R"({\"password\":\"[已遮蔽]\"})"},
        RedactCase{R"({\"Authorization\":\"Basic dXNlcjpwYXNz\"})", R"({\"Authorization\":\"[已遮蔽]\"})"}));

TEST(Redact, NeverLeavesTheSecretOfAnyKnownForm)
{
    const QString secret = QStringLiteral("Zq9xSecretValue");
    const QStringList forms = {
        QStringLiteral("token=%1"), QStringLiteral("token: %1"), QStringLiteral("Authorization: Bearer %1"),
        QStringLiteral("authorization=bearer %1"), QStringLiteral("Bearer %1"), QStringLiteral("BEARER\t%1"),
        QStringLiteral("{\"token\":\"%1\"}"), QStringLiteral("{\"sessionToken\": \"%1\"}"),
        QStringLiteral("{\"secret\":%1}"), QStringLiteral("password = %1"),
        QStringLiteral("Authorization: Basic %1"), QStringLiteral("Proxy-Authorization: Negotiate %1"),
        QStringLiteral("{\\\"token\\\":\\\"%1\\\"}"), QStringLiteral("{\\\"secret\\\": %1}"),
    };
    for (const QString &form : forms) {
        const QString line = form.arg(secret);
        EXPECT_FALSE(redact(line).contains(secret)) << line.toStdString() << " -> " << redact(line).toStdString();
    }
}

} // namespace
} // namespace orvane
