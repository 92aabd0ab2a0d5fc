/*
 * Checks that clearing and the two copy operations between the seven frames write exactly bytes 0
 * to 63999 of the target and nothing else. Every buffer gets a distinct pattern, the operation
 * runs, and each frame and margin is compared with what it held before. Only the target's frame
 * may change.
 */
#include "gfx/buffers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/test_machine.h"

namespace {

// Pairs a frame with its name for trace messages. The buffer is held by address so it reads the
// pointer that AllocateBuffers set.
struct Named {
  const char* name;
  Buffer* buffer;
};
const std::array<Named, 7> AllFrames = {{{"Screen", &Screen},
                                         {"Buffer0", &Buffer0},
                                         {"Buffer1", &Buffer1},
                                         {"Buffer2", &Buffer2},
                                         {"Buffer3", &Buffer3},
                                         {"Buffer4", &Buffer4},
                                         {"Buffer5", &Buffer5}}};

using Block = std::vector<std::uint8_t>;

// Every frame holds its own pattern; Buffer0 and Buffer4 hold something in the margin
// they own, the others have none and read 0 there.
Block Contents(int which, Buffer buffer) {
  Block block(BlockSize, 0);
  // which * 37 gives each frame its own pattern, so a copy from the wrong source shows. p % 251
  // keeps the pattern from lining up with 256- or 320-byte steps.
  for (int p = 0; p < FrameSize; ++p) block[p] = static_cast<std::uint8_t>(which * 37 + p % 251);
  if (buffer == Buffer0 || buffer == Buffer4) {
    for (int p = FrameSize; p < BlockSize; ++p) block[p] = static_cast<std::uint8_t>(which + p);
  }
  return block;
}

class BuffersTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    AllocateBuffers();
    SetGraphicsMode();
  }
};

// Every operation into every frame, from every other frame; an owned margin keeps its
// bytes and an unowned one stays 0.
TEST_F(BuffersTest, WholeFrameOperationsTouchBytesZeroTo63999Only) {
  struct Operation {
    const char* name;
    void (*copy)(Buffer, Buffer);  // nullptr: ClearBuffer
  };
  const Operation operations[] = {
      {"ClearBuffer", nullptr}, {"CopyBuffer", &CopyBuffer}, {"CopyBuffer32", &CopyBuffer32}};
  for (const Operation& operation : operations) {
    for (int to = 0; to < 7; ++to) {
      for (int from = 0; from < 7; ++from) {
        const bool clear = operation.copy == nullptr;
        // ClearBuffer runs once per target, with from 0 only, and a copy onto itself is skipped.
        if (clear ? from > 0 : from == to) continue;
        SCOPED_TRACE(testing::Message() << operation.name << " from " << AllFrames[from].name
                                        << " to " << AllFrames[to].name);
        std::array<Block, 7> before;
        // Every buffer is refilled for each case, because the previous case changed one of them.
        for (int b = 0; b < 7; ++b) {
          before[b] = Contents(b, *AllFrames[b].buffer);
          std::copy(before[b].begin(), before[b].end(), *AllFrames[b].buffer);
        }
        if (clear) {
          ClearBuffer(*AllFrames[to].buffer);
        } else {
          operation.copy(*AllFrames[from].buffer, *AllFrames[to].buffer);
        }
        for (int b = 0; b < 7; ++b) {
          Block expected = before[b];
          if (b == to) {
            // Only the target's first FrameSize bytes change: to zero for a clear, to the source's
            // frame for a copy.
            for (int p = 0; p < FrameSize; ++p) expected[p] = clear ? 0 : before[from][p];
          }
          const Buffer buffer = *AllFrames[b].buffer;
          ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + FrameSize, buffer))
              << "frame of " << AllFrames[b].name;
          ASSERT_TRUE(std::equal(expected.begin() + FrameSize, expected.end(), buffer + FrameSize))
              << "margin of " << AllFrames[b].name;
        }
      }
    }
  }
}

}  // namespace
