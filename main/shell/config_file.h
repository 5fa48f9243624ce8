// The communication parameters and their file .\433QVR.CNF.
//
// The file is one record of exactly 422 bytes: 16-bit little-endian signed integers and
// fixed-width texts, in this order:
//
//   offset width field                                   default
//      0     2   direct link initialization choice        1 (1 None, 2 String, 3 File)
//      2   128   direct link initialization string        zero bytes
//    130    12   direct link initialization file name     zero bytes
//    142     2   direct link baud                         4 (1 = 1200 ... 4 = 9600)
//    144     2   direct link port                         1 (1 = COM1, 2 = COM2)
//    146     2   modem initialization choice              2
//    148   128   modem initialization string              "ATZ" and 125 blanks
//    276    12   modem initialization file name           zero bytes
//    288     2   modem baud                               1
//    290     2   modem port                               1
//    292     2   dial method                              1 (1 Tone, 2 Pulse)
//    294    64   phone number prefix                      zero bytes
//    358    64   phone number                             zero bytes
//
// Texts typed into the Change Parameters window are blank-padded; texts never set hold zero
// bytes. The record is the live set of link settings for the whole run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/byte_order.h"
#include "common/result.h"

namespace qvr::shell {

inline constexpr std::string_view kConfigFileName = "433QVR.CNF";
inline constexpr std::size_t kConfigRecordBytes = 422;

inline constexpr std::size_t kInitStringWidth = 128;
inline constexpr std::size_t kInitFileNameWidth = 12;
inline constexpr std::size_t kPhoneTextWidth = 64;

enum class InitChoice { None = 1, String = 2, File = 3 };
enum class DialMethod { Tone = 1, Pulse = 2 };

// The settings of one kind of link. Texts always hold exactly their field width in bytes.
struct LinkSettings {
  int init_choice = 1;         // InitChoice
  std::string init_string;     // kInitStringWidth bytes
  std::string init_file_name;  // kInitFileNameWidth bytes
  int baud_index = 1;          // 1 = 1200, 2 = 2400, 3 = 4800, 4 = 9600
  int port = 1;                // 1 = COM1, 2 = COM2

  bool operator==(const LinkSettings&) const = default;
};

struct ConfigRecord {
  LinkSettings direct;
  LinkSettings modem;
  int dial_method = 1;       // DialMethod
  std::string phone_prefix;  // kPhoneTextWidth bytes
  std::string phone_number;  // kPhoneTextWidth bytes

  bool operator==(const ConfigRecord&) const = default;
};

// The record a first start creates.
ConfigRecord default_config();

// A text field of exactly width bytes: the text cut or padded with blanks.
std::string padded_field(std::string_view text, std::size_t width);
// A stored text as it is shown for editing: up to its first zero byte, trailing blanks removed.
std::string field_text(std::string_view field);

// Baud rate of a baud index 1 to 4: 1200 x 2^(index - 1).
int baud_rate(int baud_index);

std::array<std::uint8_t, kConfigRecordBytes> encode_config(const ConfigRecord& record);

// Reads a record from the bytes of a file. A file shorter than the record supplies the fields
// it holds in full; the fields it does not reach keep their defaults (so that a cut file still
// gives settings the link code can use). Bytes beyond the record are ignored. A choice, baud,
// port or dial method outside its values is replaced by its default: the window that edits
// them can only show the values it knows, and a baud index outside 1 to 4 names no rate.
ConfigRecord decode_config(ByteView bytes);

struct ConfigLoad {
  ConfigRecord record;
  bool created = false;  // the file was missing and has been written with the defaults
  // Success, or why the file could not be read or created; the record then holds what could
  // be read (or the defaults), and an existing file is never overwritten.
  Status file_status;
};

// Reads program_directory/433QVR.CNF, or creates it with the defaults when it does not exist.
ConfigLoad load_config(const std::filesystem::path& program_directory);

// Writes the whole record to program_directory/433QVR.CNF; the file then holds exactly the
// 422 bytes of the record.
Status save_config(const std::filesystem::path& program_directory, const ConfigRecord& record);

}  // namespace qvr::shell
