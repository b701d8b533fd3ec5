/*
 * Checks that the two JSON readers follow the same rules. JsonReader throws DecodingError on a bad
 * member, while JsonObjectReader returns an empty optional and sets ok() to false.
 */
#include "Models/JsonObjectReader.h"
#include "Models/JsonReader.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>

namespace {

QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Integers must be whole numbers that fit int64 exactly. 9007199254740993 is above 2^53, and a
// round trip through a double would turn it into 9007199254740992. 2^63, 1e300, 1.5 and a string
// are all refused.
TEST(JsonReader, IntegersAreExactWholeNumbersWithin64Bits)
{
    struct Case {
        const char *json;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {R"({"n":0})", 0},
        {R"({"n":-7})", -7},
        {R"({"n":9007199254740993})", 9007199254740993},
        {R"({"n":9223372036854775807})", std::numeric_limits<std::int64_t>::max()},
        {R"({"n":-9223372036854775808})", std::numeric_limits<std::int64_t>::min()},
        {R"({"n":9223372036854775808})", std::nullopt},
        {R"({"n":1e300})", std::nullopt},
        {R"({"n":1.5})", std::nullopt},
        {R"({"n":"1"})", std::nullopt},
    };
    for (const Case &c : cases) {
        const QJsonObject object = parse(c.json);
        // strict stays empty when integer throws, so both readers are compared against the same
        // expected optional.
        std::optional<std::int64_t> strict;
        try {
            strict = JsonReader(object).integer(QStringLiteral("n"));
        } catch (const DecodingError &) {
        }
        EXPECT_EQ(strict, c.expected) << c.json;

        // The non-throwing reader follows the same rules and marks the read as failed instead.
        JsonObjectReader lenient(object);
        const auto read = lenient.optionalInteger("n");
        EXPECT_EQ(read, c.expected) << c.json;
        // ok() is true exactly when the value could be read.
        EXPECT_EQ(lenient.ok(), c.expected.has_value()) << c.json;
    }
}

TEST(JsonReader, RequiredAndOptionalMembers)
{
    const QJsonObject object = parse(R"({"s":"x","nul":null,"o":{"a":1},"b":true})");
    JsonObjectReader reader(object);
    EXPECT_EQ(reader.requiredString("s"), QStringLiteral("x"));
    // A null member reads as absent for an optional read and leaves ok() true.
    EXPECT_FALSE(reader.optionalString("nul"));
    EXPECT_FALSE(reader.optionalDouble("missing"));
    EXPECT_EQ(reader.requiredObject("o").value(QStringLiteral("a")).toInt(), 1);
    EXPECT_TRUE(reader.ok());
    EXPECT_FALSE(reader.optionalString("b").has_value());
    EXPECT_FALSE(reader.ok()); // a present member of the wrong kind fails the read

    JsonObjectReader missing(object);
    // A required read of a null member fails, unlike an optional one; the throwing reader raises
    // DecodingError for the same member.
    missing.requiredBool("nul");
    EXPECT_FALSE(missing.ok());
    EXPECT_THROW(JsonReader(object).boolean(QStringLiteral("nul")), DecodingError);
}

} // namespace
