/*
 * Runs a table of texts through ParseIntegerText, expecting an int or, for text it must refuse, an
 * empty optional.
 */
#include "settings/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>

TEST(IntegerText, ReadsDecimalIntegersWithBlanksAndSign)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // Blanks may surround the number but not split it, and one past either int limit is refused,
    // not wrapped. The minimum is written as a subtraction because the literal 2147483648 does not
    // fit an int.
    const Case cases[] = {
        {"0", 0},
        {"120", 120},
        {"007", 7},
        {"  42\t", 42},
        {"+16", 16},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"12a", std::nullopt},
        {"a12", std::nullopt},
        {"1.5", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"１２", std::nullopt}, // full-width digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIntegerText(c.text), c.value) << '"' << c.text << '"';
}
