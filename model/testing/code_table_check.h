#pragma once
// Walks a conversion table both ways, computing what each direction must give
// from the entries themselves, so every entry of every table is checked.
#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "model/conversions.h"

namespace nfe::testing {

inline std::string ChangeCase(std::string_view s, bool upper) {
  std::string out(s);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Every member of the table writes the code of its last entry.
template <typename E, typename ToCode>
void ExpectWritesTable(std::span<const CodeEntry<E>> table, ToCode toCode, const char* name) {
  SCOPED_TRACE(name);
  for (const CodeEntry<E>& entry : table) {
    std::string_view expected;
    for (const CodeEntry<E>& other : table) {
      if (other.Value == entry.Value) expected = other.Code;
    }
    EXPECT_EQ(toCode(entry.Value), expected) << "ordinal " << static_cast<int>(entry.Value);
  }
}

// Every code of the table, in either letter case, reads as the member of its
// last entry with ok true; bad text gives the first entry's member with ok
// false, the empty text only matching an empty code.
template <typename E, typename FromCode>
void ExpectReadsTable(std::span<const CodeEntry<E>> table, FromCode fromCode, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_FALSE(table.empty());
  for (const CodeEntry<E>& entry : table) {
    E expected{};
    const std::string lower = ChangeCase(entry.Code, false);
    for (const CodeEntry<E>& other : table) {
      if (ChangeCase(other.Code, false) == lower) expected = other.Value;
    }
    for (const std::string& text : {std::string(entry.Code), lower, ChangeCase(entry.Code, true)}) {
      bool ok = false;
      EXPECT_EQ(fromCode(text, ok), expected) << "code \"" << text << "\"";
      EXPECT_TRUE(ok) << "code \"" << text << "\"";
    }
    if (!entry.Code.empty()) {
      // Nothing is trimmed: a blank around a code matches no entry.
      for (const std::string& text :
           {" " + std::string(entry.Code), std::string(entry.Code) + " "}) {
        bool ok = true;
        EXPECT_EQ(fromCode(text, ok), table.front().Value) << "code \"" << text << "\"";
        EXPECT_FALSE(ok) << "code \"" << text << "\"";
      }
    }
  }

  bool hasEmpty = false;
  for (const CodeEntry<E>& entry : table) hasEmpty = hasEmpty || entry.Code.empty();
  const std::string bad[] = {"#",  "   ", "\t", std::string(100000, '9'), std::string("1\0", 2),
                             "ção"};
  for (const std::string& text : bad) {
    bool ok = true;
    EXPECT_EQ(fromCode(text, ok), table.front().Value) << "code of size " << text.size();
    EXPECT_FALSE(ok) << "code of size " << text.size();
  }
  bool ok = !hasEmpty;
  fromCode(std::string(), ok);
  EXPECT_EQ(ok, hasEmpty) << "empty code";
}

template <typename E, std::size_t N, typename ToCode, typename FromCode>
void ExpectTableBothWays(const CodeEntry<E> (&table)[N], ToCode toCode, FromCode fromCode,
                         const char* name) {
  ExpectWritesTable(std::span<const CodeEntry<E>>(table), toCode, name);
  ExpectReadsTable(std::span<const CodeEntry<E>>(table), fromCode, name);
}

}  // namespace nfe::testing

// Walks the table named after the conversion pair (FooTable, FooToCode, CodeToFoo).
#define NFE_EXPECT_CODE_TABLE(Name) \
  ::nfe::testing::ExpectTableBothWays(Name##Table, Name##ToCode, CodeTo##Name, #Name)
