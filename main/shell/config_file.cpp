/*
 * Converts the link settings to and from a fixed 422-byte image and keeps that image on disk.
 * Loading passes the bytes it could read to the decoder, which lays each complete, acceptable
 * field over a full set of defaults, so a short or unreadable file still yields a whole record. A
 * missing file is created through the same save path that later changes use. Encoder and decoder
 * share one set of offsets, and nothing is kept between calls.
 */
#include "main/shell/config_file.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/durable_file.h"

namespace qvr::shell {
namespace {

// Each offset is the one before plus that field's width, for example 2 + 128 = 130 and 130 + 12 =
// 142. Files already on disk depend on these values.
constexpr std::size_t kDirectChoiceOffset = 0;
constexpr std::size_t kDirectStringOffset = 2;
constexpr std::size_t kDirectFileOffset = 130;
constexpr std::size_t kDirectBaudOffset = 142;
constexpr std::size_t kDirectPortOffset = 144;
constexpr std::size_t kModemChoiceOffset = 146;
constexpr std::size_t kModemStringOffset = 148;
constexpr std::size_t kModemFileOffset = 276;
constexpr std::size_t kModemBaudOffset = 288;
constexpr std::size_t kModemPortOffset = 290;
constexpr std::size_t kDialMethodOffset = 292;
constexpr std::size_t kPrefixOffset = 294;
constexpr std::size_t kNumberOffset = 358;
// Ties only the end of the last field to the record size, 358 + 64 = 422; a gap or overlap between
// earlier fields would still compile.
static_assert(kNumberOffset + kPhoneTextWidth == kConfigRecordBytes);

void put_int(std::span<std::uint8_t> out, std::size_t offset, int value) {
  put_le16(out, offset, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
}

// Text longer than width is cut and shorter text is filled with zero bytes, so blank padding has
// to be done beforehand with padded_field.
void put_field(std::span<std::uint8_t> out, std::size_t offset, const std::string& text,
               std::size_t width) {
  // Written byte for byte so that zero bytes of a never-set text stay zero bytes.
  for (std::size_t i = 0; i < width; ++i) {
    out[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
  }
}

// A 16-bit field read only when the bytes hold it whole and its value is one of 1..count.
void read_choice(ByteView bytes, std::size_t offset, int count, int& field) {
  if (!bytes.has(offset, 2)) return;
  const int value = bytes.le16s(offset);
  // A rejected value leaves the caller's default standing: a stored baud index of 0 or 5 keeps 4
  // for the direct link and 1 for the modem.
  if (value >= 1 && value <= count) field = value;
}

// All or nothing: in a 200-byte file the modem string at 148 to 275 is incomplete, so the default
// "ATZ" text stays rather than a fragment.
void read_text(ByteView bytes, std::size_t offset, std::size_t width, std::string& field) {
  if (bytes.has(offset, width)) field = bytes.text(offset, width);
}

Error file_error(std::string_view what, const std::filesystem::path& path) {
  return make_error(std::string(what) + " " + path.filename().string() + ".");
}

}  // namespace

std::string padded_field(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

std::string field_text(std::string_view field) {
  // Without a zero byte, find gives npos and min turns that into the full length. Cutting comes
  // before the blanks are stripped, so blanks just ahead of the zero byte go too.
  std::string_view text = field.substr(0, std::min(field.find('\0'), field.size()));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// An index outside 1 to 4 gives 0, which also keeps the shift count within 0 to 3; index 4 gives
// 1200 << 3 = 9600.
int baud_rate(int baud_index) {
  if (baud_index < 1 || baud_index > 4) return 0;
  return 1200 << (baud_index - 1);
}

// Unset texts are filled to full width with zero bytes instead of left empty: both would encode
// alike, but the record's == would tell them apart.
ConfigRecord default_config() {
  ConfigRecord record;
  record.direct.init_choice = static_cast<int>(InitChoice::None);
  record.direct.init_string.assign(kInitStringWidth, '\0');
  record.direct.init_file_name.assign(kInitFileNameWidth, '\0');
  record.direct.baud_index = 4;
  record.direct.port = 1;
  record.modem.init_choice = static_cast<int>(InitChoice::String);
  record.modem.init_string = padded_field("ATZ", kInitStringWidth);
  record.modem.init_file_name.assign(kInitFileNameWidth, '\0');
  record.modem.baud_index = 1;
  record.modem.port = 1;
  record.dial_method = static_cast<int>(DialMethod::Tone);
  record.phone_prefix.assign(kPhoneTextWidth, '\0');
  record.phone_number.assign(kPhoneTextWidth, '\0');
  return record;
}

std::array<std::uint8_t, kConfigRecordBytes> encode_config(const ConfigRecord& record) {
  std::array<std::uint8_t, kConfigRecordBytes> bytes{};
  std::span<std::uint8_t> out(bytes);
  put_int(out, kDirectChoiceOffset, record.direct.init_choice);
  put_field(out, kDirectStringOffset, record.direct.init_string, kInitStringWidth);
  put_field(out, kDirectFileOffset, record.direct.init_file_name, kInitFileNameWidth);
  put_int(out, kDirectBaudOffset, record.direct.baud_index);
  put_int(out, kDirectPortOffset, record.direct.port);
  put_int(out, kModemChoiceOffset, record.modem.init_choice);
  put_field(out, kModemStringOffset, record.modem.init_string, kInitStringWidth);
  put_field(out, kModemFileOffset, record.modem.init_file_name, kInitFileNameWidth);
  put_int(out, kModemBaudOffset, record.modem.baud_index);
  put_int(out, kModemPortOffset, record.modem.port);
  put_int(out, kDialMethodOffset, record.dial_method);
  put_field(out, kPrefixOffset, record.phone_prefix, kPhoneTextWidth);
  put_field(out, kNumberOffset, record.phone_number, kPhoneTextWidth);
  return bytes;
}

ConfigRecord decode_config(ByteView bytes) {
  // Defaults must come first, because the read helpers leave a field untouched when they cannot
  // accept it.
  ConfigRecord record = default_config();
  read_choice(bytes, kDirectChoiceOffset, 3, record.direct.init_choice);
  read_text(bytes, kDirectStringOffset, kInitStringWidth, record.direct.init_string);
  read_text(bytes, kDirectFileOffset, kInitFileNameWidth, record.direct.init_file_name);
  read_choice(bytes, kDirectBaudOffset, 4, record.direct.baud_index);
  read_choice(bytes, kDirectPortOffset, 2, record.direct.port);
  read_choice(bytes, kModemChoiceOffset, 3, record.modem.init_choice);
  read_text(bytes, kModemStringOffset, kInitStringWidth, record.modem.init_string);
  read_text(bytes, kModemFileOffset, kInitFileNameWidth, record.modem.init_file_name);
  read_choice(bytes, kModemBaudOffset, 4, record.modem.baud_index);
  read_choice(bytes, kModemPortOffset, 2, record.modem.port);
  read_choice(bytes, kDialMethodOffset, 2, record.dial_method);
  read_text(bytes, kPrefixOffset, kPhoneTextWidth, record.phone_prefix);
  read_text(bytes, kNumberOffset, kPhoneTextWidth, record.phone_number);
  return record;
}

ConfigLoad load_config(const std::filesystem::path& program_directory) {
  const std::filesystem::path path = program_directory / kConfigFileName;
  ConfigLoad load;
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  // Here it is unknown whether the file exists, so nothing is written; creating it could replace
  // settings that are there.
  if (ec) {
    load.record = default_config();
    load.file_status = file_error("Cannot look for", path);
    return load;
  }
  if (!exists) {
    load.record = default_config();
    load.created = true;
    // The defaults stay in the record even if this write fails; the failure is reported only
    // through file_status.
    load.file_status = save_config(program_directory, load.record);
    return load;
  }
  std::ifstream in(path, std::ios::binary);
  // A directory of that name can open as a stream on some platforms, hence the second test, which
  // also yields false on an error.
  if (!in || !std::filesystem::is_regular_file(path, ec)) {
    load.record = default_config();
    load.file_status = file_error("Cannot read", path);
    return load;
  }
  // Only the record's length is read, whatever the file's size.
  std::vector<std::uint8_t> bytes(kConfigRecordBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Shrinks the buffer to what was really read. Left at 422, the zero bytes after a short file's
  // end would pass as stored texts and wipe out the default "ATZ".
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  load.record = decode_config(ByteView(bytes));
  return load;
}

Status save_config(const std::filesystem::path& program_directory, const ConfigRecord& record) {
  const std::filesystem::path path = program_directory / kConfigFileName;
  const auto bytes = encode_config(record);
  // Written beside and renamed over the old file: a kill or a full disk during Save leaves
  // the old settings whole, never an empty or cut file.
  if (!platform::replace_file(path, bytes)) return file_error("Cannot write", path);
  return Status::success();
}

}  // namespace qvr::shell
