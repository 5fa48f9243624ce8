/*
 * Pins down the byte order, the zero and cut results at the end of a view, and the refusal of
 * writes that do not fit, using small buffers whose bytes can be checked by hand.
 */
#include "common/byte_order.h"

#include <gtest/gtest.h>

#include <limits>

namespace qvr {
namespace {

TEST(ByteView, ReadsBothByteOrders) {
  std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x80, 0x3F};
  ByteView view(bytes);
  EXPECT_EQ(view.be16(0), 0x1234);
  EXPECT_EQ(view.le16(0), 0x3412);
  EXPECT_EQ(view.be32(0), 0x12345678u);
  EXPECT_EQ(view.le32(0), 0x78563412u);
  EXPECT_EQ(view.be16s(6), static_cast<std::int16_t>(0x803F));
  // Bytes 00 00 80 3F, lowest first, give 0x3F800000, the single-precision pattern of 1.0.
  EXPECT_FLOAT_EQ(view.le_f32(4), 1.0f);
}

TEST(ByteView, OutOfRangeReadsAreZeroAndHasRejectsOverflow) {
  std::vector<std::uint8_t> bytes = {1, 2, 3};
  ByteView view(bytes);
  EXPECT_EQ(view.be16(2), 0);
  EXPECT_EQ(view.be32(0), 0u);
  // 1 plus the largest size_t wraps to 0, so a check that added the two would wrongly accept this.
  EXPECT_FALSE(view.has(1, std::numeric_limits<std::size_t>::max()));
  EXPECT_TRUE(view.has(3, 0));
  EXPECT_EQ(view.sub(2, 10).size(), 1u);
  EXPECT_EQ(view.sub(9, 1).size(), 0u);
  EXPECT_EQ(view.text(1, 5), std::string("\x02\x03"));
}

TEST(ByteWriter, RoundTripsThroughView) {
  ByteWriter out;
  out.be16(0xC4D2);
  out.le32(0x01020304);
  out.le_f32(-2.5f);
  out.text("AB", 4);
  ByteView view(out.buffer());
  EXPECT_EQ(view.be16(0), 0xC4D2);
  EXPECT_EQ(view.le32(2), 0x01020304u);
  EXPECT_FLOAT_EQ(view.le_f32(6), -2.5f);
  EXPECT_EQ(view.text(10, 4), "AB  ");
}

TEST(PutField, RefusesFieldsThatDoNotFit) {
  std::vector<std::uint8_t> bytes(4, 0);
  EXPECT_TRUE(put_be16(bytes, 2, 0xABCD));
  // The field would need bytes 1 to 4 and the buffer ends at 3; the AB checked next shows that
  // nothing was written.
  EXPECT_FALSE(put_be32(bytes, 1, 1));
  EXPECT_EQ(bytes[2], 0xAB);
  EXPECT_TRUE(put_text(bytes, 0, 2, "xyz"));
  EXPECT_EQ(bytes[0], 'x');
  EXPECT_EQ(bytes[1], 'y');
}

}  // namespace
}  // namespace qvr
