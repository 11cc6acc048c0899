// The slot pool behind the physics world's and the render device's handles: a handle kept past
// its value's removal must never reach the value that takes the slot next.
#include "engine/core/slot_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// Adds, removes and re-adds values in small pools and checks which handles still resolve. A handle
// pairs a slot index with a generation; reusing a freed slot changes the generation, so the old
// handle stops matching. The later cases narrow the generation to reach its wrap, then pack index
// and generation into one 32-bit id, where 0 means no handle.
TEST(SlotPool, AReusedSlotGetsANewGenerationAndTheOldHandleIsRefused) {
  SlotPool<std::string> pool;
  const SlotHandle first = pool.add("first");
  const SlotHandle other = pool.add("other");
  ASSERT_TRUE(pool.remove(first).has_value());

  const SlotHandle second = pool.add("second");
  EXPECT_EQ(second.index, first.index);  // the freed slot is taken again
  EXPECT_NE(second.generation, first.generation);
  EXPECT_EQ(pool.get(first), nullptr);
  EXPECT_FALSE(pool.remove(first).has_value());  // and cannot remove the new value
  ASSERT_NE(pool.get(second), nullptr);
  EXPECT_EQ(*pool.get(second), "second");
  EXPECT_EQ(*pool.get(other), "other");
  EXPECT_EQ(pool.size(), 2u);
  EXPECT_EQ(pool.slotCount(), 2u);
}

TEST(SlotPool, RemovingHandsTheValueBackAndLeavesADefaultInTheSlot) {
  SlotPool<std::unique_ptr<int>> pool;
  const SlotHandle handle = pool.add(std::make_unique<int>(7));
  // The value is move-only, so remove has to move it out of the slot.
  auto taken = pool.remove(handle);
  ASSERT_TRUE(taken.has_value());
  ASSERT_NE(*taken, nullptr);
  EXPECT_EQ(**taken, 7);
  EXPECT_FALSE(pool.isLive(handle.index));
  // Access by bare index works on a freed slot too, so callers that walk slots need isLive to tell
  // an emptied value from a held one.
  EXPECT_EQ(pool.at(handle.index), nullptr);
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.handleOf(handle.index), handle);  // the last handle given, now stale
  EXPECT_EQ(pool.get(pool.handleOf(handle.index)), nullptr);
}

TEST(SlotPool, FreedSlotsAreTakenLastFreedFirst) {
  SlotPool<int> pool;
  std::vector<SlotHandle> handles;
  for (int i = 0; i < 4; ++i) handles.push_back(pool.add(i));
  // Slot 1 is freed before slot 3, so the next adds take 3, then 1; the third finds nothing free
  // and opens slot 4.
  pool.remove(handles[1]);
  pool.remove(handles[3]);
  EXPECT_EQ(pool.add(10).index, handles[3].index);
  EXPECT_EQ(pool.add(11).index, handles[1].index);
  EXPECT_EQ(pool.add(12).index, 4u);

  std::vector<int> seen;
  // Packs slot and value into one number: slot 3 now holds 10 and gives 310. The expected list
  // also fixes the visiting order as slot order, not the order of adding.
  pool.forEach([&seen](std::size_t slot, int& value) { seen.push_back(static_cast<int>(slot) * 100 + value); });
  EXPECT_EQ(seen, (std::vector<int>{0, 111, 202, 310, 412}));
}

TEST(SlotPool, AnUnsetOrUnknownHandleResolvesToNothing) {
  SlotPool<int> pool;
  const SlotHandle handle = pool.add(1);
  EXPECT_EQ(pool.get(SlotHandle{}), nullptr);
  EXPECT_EQ(pool.get(SlotHandle{handle.index, 0}), nullptr);
  // Only slot 0 exists, so this index lies past the end and must be refused.
  EXPECT_EQ(pool.get(SlotHandle{handle.index + 1, handle.generation}), nullptr);
  EXPECT_EQ(pool.get(SlotHandle{handle.index, handle.generation + 1}), nullptr);
  EXPECT_FALSE(pool.remove(SlotHandle{}).has_value());
  EXPECT_EQ(pool.size(), 1u);
}

// One slot used over and over: its generations run 1..MAX and start again at 1, never 0.
TEST(SlotPool, GenerationsWrapPastTheirLargestToOneNeverZero) {
  SlotPool<int, 2> pool;
  std::vector<std::uint32_t> generations;
  for (int i = 0; i < 7; ++i) {
    const SlotHandle handle = pool.add(i);
    EXPECT_EQ(handle.index, 0u);
    generations.push_back(handle.generation);
    pool.remove(handle);
  }
  EXPECT_EQ(generations, (std::vector<std::uint32_t>{1, 2, 3, 1, 2, 3, 1}));

  EXPECT_EQ(SlotPool<int>::nextGeneration(0), 1u);
  EXPECT_EQ(SlotPool<int>::nextGeneration(0xFFFFFFFEu), 0xFFFFFFFFu);
  EXPECT_EQ(SlotPool<int>::nextGeneration(0xFFFFFFFFu), 1u);
  EXPECT_EQ((SlotPool<int, 12>::nextGeneration(4095)), 1u);
}

}  // namespace
}  // namespace engine
