/*
 * Builds and reads the fixed 256-byte header that stands in front of the data area in a transfer
 * file. Both directions share the offsets below, so changing one moves the field for writing and
 * parsing alike. Parsing checks the size, then the fixed opening bytes, and only then takes the
 * text fields and the data area.
 */
#include "common/analyzer/transfer_file.h"

namespace qvr::analyzer {

namespace {
constexpr std::size_t kLineEndOffset = 62;
constexpr std::size_t kEofMarkOffset = 64;
constexpr std::size_t kFirstVersionOffset = 65;
constexpr std::size_t kSecondVersionOffset = 69;
constexpr std::size_t kDateOffset = 73;
constexpr std::size_t kTimeOffset = 81;
constexpr std::uint8_t kEofMark = 0x1A;
}  // namespace

std::array<std::uint8_t, kTransferHeaderSize> build_transfer_header(const TransferHeader& header) {
  std::array<std::uint8_t, kTransferHeaderSize> out{};
  std::span<std::uint8_t> bytes(out);
  // Every field lies inside the buffer, the last one ending at 81 + 8 = 89 of 256, so the put_text
  // results need no check.
  put_text(bytes, 0, kTransferWarning.size(), std::string(kTransferWarning));
  out[kLineEndOffset] = '\r';
  out[kLineEndOffset + 1] = '\n';
  out[kEofMarkOffset] = kEofMark;
  put_text(bytes, kFirstVersionOffset, 4, header.first_version);
  put_text(bytes, kSecondVersionOffset, 4, header.second_version);
  put_text(bytes, kDateOffset, 8, header.date_text);
  put_text(bytes, kTimeOffset, 8, header.time_text);
  // Offsets 89 to 255 stay zero.
  return out;
}

Result<TransferFile> TransferFile::parse(ByteView file) {
  if (file.size() < kTransferHeaderSize) {
    return make_error("The transfer file is " + std::to_string(file.size()) +
                      " bytes long, shorter than its 256-byte header.");
  }
  if (file.text(0, kTransferWarning.size()) != kTransferWarning ||
      file.u8(kLineEndOffset) != '\r' || file.u8(kLineEndOffset + 1) != '\n' ||
      file.u8(kEofMarkOffset) != kEofMark) {
    return make_error("Not a transfer file: the header does not start with the warning text.");
  }
  TransferFile result;
  result.header.first_version = file.text(kFirstVersionOffset, 4);
  result.header.second_version = file.text(kSecondVersionOffset, 4);
  result.header.date_text = file.text(kDateOffset, 8);
  result.header.time_text = file.text(kTimeOffset, 8);
  // The data area is a view into the caller's bytes, so those must outlive the result; a file of
  // exactly 256 bytes gives an empty one.
  result.data_area = file.sub(kTransferHeaderSize, file.size() - kTransferHeaderSize);
  return result;
}

}  // namespace qvr::analyzer
