// The ports connected to the MIDI input, remembered in Plinkor.ini: read back in order, and a
// shorter list written over a longer one leaves none of the old names to be read back.
#include "settings/InputPorts.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(InputPorts, AreWrittenInOrderBesideTheOtherSettingsAndReadBack)
{
    CTempDir dir;
    const std::string ini = dir.File("Plinkor.ini");
    WriteFile(ini, "[General]\nDevice=2\n");
    ASSERT_TRUE(SaveInputPorts(ini, {"a2j:Keystation [20] (capture): Keystation", "Seq:out"}));
    const std::string text = ReadFile(ini);
    EXPECT_THAT(text, HasSubstr("[General]\nDevice=2\n"));
    EXPECT_THAT(text, HasSubstr("[Input]\nPort1=a2j:Keystation [20] (capture): Keystation\n"
                                "Port2=Seq:out\n"));
    EXPECT_THAT(LoadInputPorts(ini),
                ElementsAre("a2j:Keystation [20] (capture): Keystation", "Seq:out"));
}

TEST(InputPorts, AShorterListLeavesNoOldNameBehind)
{
    CTempDir dir;
    const std::string ini = dir.File("Plinkor.ini");
    WriteFile(ini, "[Input]\nPort1=a:out\nPort2=b:out\nPort3=c:out\n");
    ASSERT_TRUE(SaveInputPorts(ini, {"d:out"}));
    EXPECT_THAT(LoadInputPorts(ini), ElementsAre("d:out"));
    ASSERT_TRUE(SaveInputPorts(ini, {}));
    EXPECT_THAT(LoadInputPorts(ini), IsEmpty());
    EXPECT_THAT(ReadFile(ini), ::testing::Not(HasSubstr(":out")));
}

TEST(InputPorts, ANameThatALineCannotHoldIsLeftOut)
{
    CTempDir dir;
    const std::string ini = dir.File("Plinkor.ini");
    ASSERT_TRUE(SaveInputPorts(ini, {"bad\nPort9=x", "good:out"}));
    EXPECT_THAT(LoadInputPorts(ini), ElementsAre("good:out"));
    EXPECT_THAT(ReadFile(ini), ::testing::Not(HasSubstr("Port9")));
}
