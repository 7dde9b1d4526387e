/*
 * Checks WinColor, which converts between QColor and integer colour values with red in the low
 * byte and resolves system colour values, and PropertyBag, a map with case-insensitive keys that
 * does not keep values equal to their default.
 */
#include "PropertyBag.h"
#include "WinColor.h"

#include <gtest/gtest.h>

namespace {

TEST(WinColor, ValuesTranslateWithRedInTheLowByte)
{
    EXPECT_EQ(WinColor::toQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(WinColor::toQColor(0xFF0000), QColor(0, 0, 255));
    // With red in the low byte, 0x123456 splits into red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(WinColor::toQColor(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(WinColor::fromQColor(QColor(0x56, 0x34, 0x12)), 0x123456u);
    EXPECT_EQ(WinColor::resolve(WinColor::ButtonFace), *WinColor::sysColor(15));
    EXPECT_EQ(WinColor::resolve(0x80000019), 0u); // index 25 was never assigned
}

TEST(WinColor, Validity)
{
    struct Case
    {
        qint64 value;
        bool valid;
    };
    // The cases expect plain colours up to 0xFFFFFF, and refuse negatives and anything from
    // 0x1000000 up. Among values with the top bit set, 0x0F and 0x1E are accepted, and 0x19 and
    // 0x1F are refused.
    const Case cases[] = {
        {0, true},          {0xFFFFFF, true},    {0x1000000, false},  {-1, false},         {0x8000000F, true},
        {0x8000001E, true}, {0x80000019, false}, {0x8000001F, false}, {0x40000000, false}, {0x1'0000'0000LL, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinColor::isValid(c.value), c.valid) << std::hex << c.value;
}

TEST(PropertyBag, MissingKeysGiveTheirDefaultAndDefaultsAreNotStored)
{
    PropertyBag bag(QVariantMap{{"ForeColor", 255}});
    EXPECT_EQ(bag.ReadProperty("forecolor", 0).toInt(), 255);
    EXPECT_EQ(bag.ReadProperty("BackColor", 0x8000000F).toLongLong(), 0x8000000F);

    // Writing a value equal to its default removes the key already held, and the key is matched
    // without regard to case.
    bag.WriteProperty("FORECOLOR", 0x80000012, 0x80000012);
    EXPECT_FALSE(bag.contains("ForeColor"));
    bag.WriteProperty("Speed", 3, 1);
    EXPECT_EQ(bag.values(), (QVariantMap{{"Speed", 3}}));
}

} // namespace
