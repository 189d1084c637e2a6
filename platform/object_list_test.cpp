/*
 * Tests TVEVuObjectList's ownership, insertion order, deep copy and bounds checks, and that the UI
 * hooks do nothing until one is set.
 */
#include "platform/object_list.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui_hooks.h"

namespace nfe {
namespace {

struct Item {
  Item() = default;
  explicit Item(std::string n) : name(std::move(n)) {}
  std::string name;
};

TEST(ObjectListTest, OwnsAndCopiesItsItems) {
  TVEVuObjectList<Item> list;
  // Add returns the new item by reference, so it can be filled in place.
  list.Add().name = "a";
  list.Add("c");
  list.Insert(1, "b");
  ASSERT_EQ(list.Count(), 3);
  std::string names;
  for (const Item& item : list) names += item.name;
  EXPECT_EQ(names, "abc");

  TVEVuObjectList<Item> copy = list;
  copy[0].name = "changed";
  // Changing the copy leaves the original alone, so items were copied, not shared.
  EXPECT_EQ(list[0].name, "a");  // a deep copy
  list.Delete(0);
  EXPECT_EQ(list.Items(0).name, "b");
  EXPECT_EQ(list.Last().name, "c");
  EXPECT_THROW(list[5], std::out_of_range);
  EXPECT_THROW(list.Delete(-1), std::out_of_range);
  // 9 is past Count(), which Insert refuses.
  EXPECT_THROW(list.Insert(9), std::out_of_range);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_THROW(list.Last(), std::out_of_range);
}

TEST(UiHooksTest, UnsetHooksDoNothingAndSetOnesAreCalled) {
  EXPECT_NO_THROW(ProcessarMensagens());
  int calls = 0;
  UiHooks().ProcessarMensagens = [&calls] { ++calls; };
  ProcessarMensagens();
  // The hook is reset so later tests see it unset.
  UiHooks().ProcessarMensagens = nullptr;
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace nfe
