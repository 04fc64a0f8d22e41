/*
 * Checks Result, which carries either a value or an Error, and the numbering and naming of error
 * codes. Half supplies both outcomes, converting a plain int or an Error to a Result on return,
 * and the tests look at the Result's truth before reading the value. The table test then ties
 * codes to number ranges and to their printed names.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "engine/core/error.h"

using namespace engine;

namespace {

Result<int> Half(int n) {
    // Negative odd numbers are caught too: -3 % 2 is -1, which is not zero.
    if (n % 2)
        return Error{ErrorCode::SceneBadValue, "odd: " + std::to_string(n)};
    return n / 2;
}

TEST(ErrorTest, AResultHoldsAValueOrAnError) {
    Result<int> good = Half(8);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 4);
    EXPECT_EQ(good.code(), ErrorCode::None);
    // With a value present the error can still be read, and it tests false.
    EXPECT_FALSE(good.error());

    Result<int> bad = Half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.code(), ErrorCode::SceneBadValue);
    EXPECT_EQ(bad.error().message, "odd: 3");
    EXPECT_EQ(bad.value_or(-1), -1);

    // Move-only values pass through.
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    // The Result must be an rvalue here, because the pointer cannot be copied, only moved out.
    std::unique_ptr<int> taken = *std::move(owned);
    EXPECT_EQ(*taken, 7);

    // With no value to carry, a default-made Result means success.
    Result<void> done;
    EXPECT_TRUE(done);
    Result<void> failed(ErrorCode::PrefsNotSaved, "disk full");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.code(), ErrorCode::PrefsNotSaved);
}

// Codes are part of what callers and stored test expectations rely on: each layer keeps its range, and names print
// as written.
TEST(ErrorTest, CodesKeepTheirLayerRangesAndNames) {
    struct Case {
        ErrorCode code;
        int first; // the layer's range
        const char* name;
    } cases[] = {
        {ErrorCode::FileMissing, 100, "FileMissing"},
        {ErrorCode::ContentTooLarge, 100, "ContentTooLarge"},
        {ErrorCode::SceneUnknownName, 200, "SceneUnknownName"},
        {ErrorCode::SceneUnknownType, 200, "SceneUnknownType"},
        {ErrorCode::SceneNoWorld, 200, "SceneNoWorld"},
        {ErrorCode::PrefsUnreadable, 300, "PrefsUnreadable"},
        {ErrorCode::PrefsNotSaved, 300, "PrefsNotSaved"},
        {ErrorCode::ScriptUnknownCommand, 400, "ScriptUnknownCommand"},
        {ErrorCode::ScriptUnreadable, 400, "ScriptUnreadable"},
        {ErrorCode::HttpProtocol, 500, "HttpProtocol"},
        {ErrorCode::HttpScheme, 500, "HttpScheme"},
        {ErrorCode::HttpCancelled, 500, "HttpCancelled"},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.code);
        EXPECT_GE(n, c.first) << c.name;
        // A range is 100 codes wide, so scene codes run from 200 to 299.
        EXPECT_LT(n, c.first + 100) << c.name;
        EXPECT_STREQ(ErrorCodeName(c.code), c.name);
    }
    // These two are pinned to exact numbers, since the range check would let them move within
    // their hundred.
    EXPECT_EQ(static_cast<int>(ErrorCode::SceneUnknownName), 200);
    EXPECT_EQ(static_cast<int>(ErrorCode::HttpProtocol), 500);
    std::ostringstream out;
    out << Error{ErrorCode::SceneUnknownType, "room.json: object 'Toy': Nope: unknown component type"};
    EXPECT_EQ(out.str(), "SceneUnknownType: room.json: object 'Toy': Nope: unknown component type");
}

} // namespace
