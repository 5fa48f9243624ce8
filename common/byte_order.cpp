/*
 * Reads and writes fixed-width fields in a stated byte order, whatever the order of the machine,
 * by shifting single bytes. Integer reads give zero when the field does not lie wholly inside the
 * view; the put functions test the fit first and leave the buffer untouched when they return
 * false. ByteWriter instead grows its own buffer, with its wider number fields built from narrower
 * ones down to u8.
 */
#include "common/byte_order.h"

#include <bit>
#include <cstring>

namespace qvr {

std::uint16_t ByteView::be16(std::size_t offset) const {
  if (!has(offset, 2)) return 0;
  return static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
}

std::uint32_t ByteView::be32(std::size_t offset) const {
  if (!has(offset, 4)) return 0;
  // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a byte of 0x80 or
  // more shifted by 24 would reach the sign bit.
  return (std::uint32_t{bytes_[offset]} << 24) | (std::uint32_t{bytes_[offset + 1]} << 16) |
         (std::uint32_t{bytes_[offset + 2]} << 8) | std::uint32_t{bytes_[offset + 3]};
}

std::uint16_t ByteView::le16(std::size_t offset) const {
  if (!has(offset, 2)) return 0;
  return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

std::uint32_t ByteView::le32(std::size_t offset) const {
  if (!has(offset, 4)) return 0;
  return std::uint32_t{bytes_[offset]} | (std::uint32_t{bytes_[offset + 1]} << 8) |
         (std::uint32_t{bytes_[offset + 2]} << 16) | (std::uint32_t{bytes_[offset + 3]} << 24);
}

// Takes over the bit pattern rather than converting the integer value: 0x3F800000 becomes 1.0, and
// a read outside the view gives 0.0.
float ByteView::le_f32(std::size_t offset) const { return std::bit_cast<float>(le32(offset)); }

std::string ByteView::text(std::size_t offset, std::size_t width) const {
  // The field is cut by sub(), so the string is shorter than width when the view ends early and
  // empty when offset lies beyond it.
  ByteView part = sub(offset, width);
  return std::string(reinterpret_cast<const char*>(part.data()), part.size());
}

ByteView ByteView::sub(std::size_t offset, std::size_t width) const {
  if (offset >= bytes_.size()) return {};
  // With offset below the size this cannot wrap, and comparing width with what is left avoids
  // offset + width, which could overflow.
  std::size_t avail = bytes_.size() - offset;
  return ByteView(bytes_.subspan(offset, width < avail ? width : avail));
}

namespace {
bool fits(std::span<std::uint8_t> out, std::size_t offset, std::size_t width) {
  // The offset is tested first so that the subtraction cannot wrap; a zero-width field at the very
  // end fits.
  return offset <= out.size() && width <= out.size() - offset;
}
}  // namespace

bool put_be16(std::span<std::uint8_t> out, std::size_t offset, std::uint16_t value) {
  if (!fits(out, offset, 2)) return false;
  out[offset] = static_cast<std::uint8_t>(value >> 8);
  out[offset + 1] = static_cast<std::uint8_t>(value);
  return true;
}

bool put_be32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value) {
  if (!fits(out, offset, 4)) return false;
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  return true;
}

bool put_le16(std::span<std::uint8_t> out, std::size_t offset, std::uint16_t value) {
  if (!fits(out, offset, 2)) return false;
  out[offset] = static_cast<std::uint8_t>(value);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  return true;
}

bool put_le32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value) {
  if (!fits(out, offset, 4)) return false;
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return true;
}

bool put_le_f32(std::span<std::uint8_t> out, std::size_t offset, float value) {
  return put_le32(out, offset, std::bit_cast<std::uint32_t>(value));
}

bool put_text(std::span<std::uint8_t> out, std::size_t offset, std::size_t width,
              const std::string& text, char pad) {
  if (!fits(out, offset, width)) return false;
  for (std::size_t i = 0; i < width; ++i) {
    out[offset + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
  }
  return true;
}

void ByteWriter::be16(std::uint16_t value) {
  u8(static_cast<std::uint8_t>(value >> 8));
  u8(static_cast<std::uint8_t>(value));
}

void ByteWriter::be32(std::uint32_t value) {
  // High half first, and be16 does the same within each half: 0x12345678 is appended as 12 34 56
  // 78.
  be16(static_cast<std::uint16_t>(value >> 16));
  be16(static_cast<std::uint16_t>(value));
}

void ByteWriter::le16(std::uint16_t value) {
  u8(static_cast<std::uint8_t>(value));
  u8(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::le32(std::uint32_t value) {
  le16(static_cast<std::uint16_t>(value));
  le16(static_cast<std::uint16_t>(value >> 16));
}

void ByteWriter::le_f32(float value) { le32(std::bit_cast<std::uint32_t>(value)); }

void ByteWriter::text(const std::string& text, std::size_t width, char pad) {
  for (std::size_t i = 0; i < width; ++i)
    u8(static_cast<std::uint8_t>(i < text.size() ? text[i] : pad));
}

}  // namespace qvr
