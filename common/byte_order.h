// Field-by-field access to byte images in explicit byte order.
//
// Analyzer data (serial replies, XMODEM blocks, data disks, the transfer file before
// conversion) is big-endian; the package's own files are little-endian. Every multi-byte
// field is read and written through these helpers, never by casting a struct onto a buffer.
//
// ByteView is a bounds-checked read-only window. Reads outside the window return 0 rather
// than touching memory they do not own; callers that must tell a short buffer from a zero
// field check has() first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvr {

class ByteView {
 public:
  ByteView() = default;
  ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}     // NOLINT: implicit
  ByteView(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}  // NOLINT: implicit

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::span<const std::uint8_t> span() const { return bytes_; }

  // True when [offset, offset + width) lies inside the view (no overflow for huge values).
  bool has(std::size_t offset, std::size_t width) const {
    return offset <= bytes_.size() && width <= bytes_.size() - offset;
  }

  std::uint8_t u8(std::size_t offset) const { return has(offset, 1) ? bytes_[offset] : 0; }
  std::uint16_t be16(std::size_t offset) const;
  std::uint32_t be32(std::size_t offset) const;
  std::uint16_t le16(std::size_t offset) const;
  std::uint32_t le32(std::size_t offset) const;
  std::int16_t be16s(std::size_t offset) const { return static_cast<std::int16_t>(be16(offset)); }
  std::int32_t be32s(std::size_t offset) const { return static_cast<std::int32_t>(be32(offset)); }
  std::int16_t le16s(std::size_t offset) const { return static_cast<std::int16_t>(le16(offset)); }
  std::int32_t le32s(std::size_t offset) const { return static_cast<std::int32_t>(le32(offset)); }
  // IEEE 754 single precision stored little-endian.
  float le_f32(std::size_t offset) const;

  // The characters of a fixed-width text field, as stored (no trimming).
  std::string text(std::size_t offset, std::size_t width) const;

  // The part [offset, offset + width), cut to what exists.
  ByteView sub(std::size_t offset, std::size_t width) const;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Writers into a caller-owned buffer. Each checks the field fits and returns false if not.
bool put_be16(std::span<std::uint8_t> out, std::size_t offset, std::uint16_t value);
bool put_be32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value);
bool put_le16(std::span<std::uint8_t> out, std::size_t offset, std::uint16_t value);
bool put_le32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value);
bool put_le_f32(std::span<std::uint8_t> out, std::size_t offset, float value);
// Writes text into a field of width bytes, cut or padded with blanks.
bool put_text(std::span<std::uint8_t> out, std::size_t offset, std::size_t width,
              const std::string& text, char pad = ' ');

// Appending writer for building byte images field by field.
class ByteWriter {
 public:
  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void be16(std::uint16_t value);
  void be32(std::uint32_t value);
  void le16(std::uint16_t value);
  void le32(std::uint32_t value);
  void le_f32(float value);
  // Text in a field of width bytes, cut or padded with pad.
  void text(const std::string& text, std::size_t width, char pad = ' ');
  void bytes(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }

  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& buffer() { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace qvr
