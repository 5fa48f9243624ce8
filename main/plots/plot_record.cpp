/*
 * Converts a plot record between its fields and the fixed little-endian bytes kept in the plot
 * cache. The last ten bytes have two readings, impulses with a units letter or a units text, and
 * the kind tells which applies. Encoding and decoding copy them unread, so a record of any kind
 * survives the round trip.
 */
#include "main/plots/plot_record.h"

#include <algorithm>
#include <span>

#include "common/byte_order.h"

namespace qvr::plots {

namespace {
constexpr std::size_t kTailOffset = 32;
}

float PlotRecord::impulse_positive() const { return ByteView(tail).le_f32(0); }
float PlotRecord::impulse_negative() const { return ByteView(tail).le_f32(4); }

// Clearing first leaves the byte after the letter zero, so equal readings compare equal.
void PlotRecord::set_impulses(float positive, float negative, char letter) {
  tail.fill(0);
  put_le_f32(tail, 0, positive);
  put_le_f32(tail, 4, negative);
  tail[8] = static_cast<std::uint8_t>(letter);
}

// Longer text is cut at ten characters and shorter text padded with blanks; there is no
// terminator.
void PlotRecord::set_units_text(std::string_view text) {
  tail.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), tail.size()), tail.begin());
}

// Kind, channel, date and event number must fit a signed 16-bit word: 40000 would read back as
// -25536.
database::PlotRecordBytes PlotRecord::encode() const {
  database::PlotRecordBytes out{};
  const std::span<std::uint8_t> b(out);
  put_le16(b, 0, static_cast<std::uint16_t>(kind));
  put_le16(b, 2, static_cast<std::uint16_t>(channel));
  put_le_f32(b, 4, value_a);
  put_le_f32(b, 8, value_b);
  put_le_f32(b, 12, value_c);
  put_le_f32(b, 16, high_limit);
  put_le16(b, 20, static_cast<std::uint16_t>(date));
  put_le32(b, 22, static_cast<std::uint32_t>(time));
  put_le16(b, 26, static_cast<std::uint16_t>(event_number));
  put_le_f32(b, 28, low_limit);
  std::copy(tail.begin(), tail.end(), out.begin() + kTailOffset);
  return out;
}

PlotRecord PlotRecord::decode(const database::PlotRecordBytes& bytes) {
  const ByteView v(bytes);
  PlotRecord r;
  r.kind = v.le16s(0);
  r.channel = v.le16s(2);
  r.value_a = v.le_f32(4);
  r.value_b = v.le_f32(8);
  r.value_c = v.le_f32(12);
  r.high_limit = v.le_f32(16);
  r.date = v.le16s(20);
  r.time = v.le32s(22);
  r.event_number = v.le16s(26);
  r.low_limit = v.le_f32(28);
  std::copy(bytes.begin() + kTailOffset, bytes.end(), r.tail.begin());
  return r;
}

}  // namespace qvr::plots
