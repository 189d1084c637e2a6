/*
 * Checks the generic helpers from conversions.h against a three-member sample enum whose table is
 * irregular on purpose, then checks UFCodeToSigla over each listed numeric code and a few unlisted
 * ones. Writing picks a member's last entry and gives the empty text for a member with no entry.
 * Reading picks the last case-insensitive match, and on a miss returns the first entry's member
 * with ok false.
 */
#include "model/conversions.h"

#include <gtest/gtest.h>

#include <string>

#include "model/codes.h"  // the umbrella header stands on its own

namespace nfe {
namespace {

enum class Sample : uint8_t { First, Second, Third };

// Third is missing; Second has two entries; "b" is shared by two members.
constexpr CodeEntry<Sample> SampleTable[] = {
    {Sample::Second, "a"},
    {Sample::First, "b"},
    {Sample::Second, "B"},
};

TEST(Conversions, WritingTakesLastEntryAndMissingMemberIsEmpty) {
  EXPECT_EQ(EnumValueToCode(Sample::Second, SampleTable), "B");
  EXPECT_EQ(EnumValueToCode(Sample::First, SampleTable), "b");
  EXPECT_EQ(EnumValueToCode(Sample::Third, SampleTable), "");
}

TEST(Conversions, ReadingTakesLastMatchIgnoringCase) {
  bool ok = false;
  EXPECT_EQ(CodeToEnumValue("b", ok, SampleTable), Sample::Second);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CodeToEnumValue("A", ok, SampleTable), Sample::Second);
  EXPECT_TRUE(ok);
  // No match: the first entry's member, not the first declared one.
  EXPECT_EQ(CodeToEnumValue("c", ok, SampleTable), Sample::Second);
  EXPECT_FALSE(ok);
  ok = true;
  // ok is set to true first, which shows that a failed read clears the flag and does not just
  // leave it as it was.
  EXPECT_EQ(CodeToEnumValue("", ok, SampleTable), Sample::Second);
  EXPECT_FALSE(ok);
}

TEST(Conversions, SameCodeFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(SameCode("10Part", "10pART"));
  EXPECT_TRUE(SameCode("", ""));
  EXPECT_FALSE(SameCode("10", "10 "));
  // The two texts differ only in a non-ASCII letter, and only ASCII letters are folded.
  EXPECT_FALSE(SameCode("Ç", "ç"));
  EXPECT_FALSE(SameCode("@", "`"));  // neighbours of the letters in ASCII
  EXPECT_FALSE(SameCode("[", "{"));
}

TEST(Conversions, ArrayItemOutsideTheArrayIsEmpty) {
  constexpr std::string_view items[] = {"x", "y"};
  EXPECT_EQ(EnumValueToArrayItem(Sample::Second, items), "y");
  // Third has underlying value 2, which is one past the last index of the two-item array.
  EXPECT_EQ(EnumValueToArrayItem(Sample::Third, items), "");
}

TEST(Conversions, UFCodeToSigla) {
  const std::pair<int, std::string> cases[] = {
      {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
      {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
      {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
      {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}, {0, ""},
      {90, ""},   {91, ""},   {99, ""},   {-35, ""},
  };
  // Unlisted values, including zero and negatives, give the empty text.
  for (const auto& [code, sigla] : cases) EXPECT_EQ(UFCodeToSigla(code), sigla) << code;
}

}  // namespace
}  // namespace nfe
