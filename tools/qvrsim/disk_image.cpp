/*
 * Lays a data area out on an 80-cylinder diskette, first as flat bytes and then, if wanted, as an
 * ImageDisk stream. The cylinder count comes from the size the caller states, not from the bytes
 * passed in, and goes into the header cylinder ahead of the data. The ImageDisk step sees only the
 * flat bytes and cuts them into tracks and sectors without telling header from data.
 */
#include "tools/qvrsim/disk_image.h"

#include <algorithm>

namespace qvr::qvrsim {

namespace {
constexpr std::size_t kVersionOffset = 64;
constexpr std::size_t kValidityOffset = 71;
constexpr std::size_t kSaveTimeOffset = 128;
constexpr std::size_t kSaveDayOffset = 132;
constexpr std::size_t kTrackTextOffset = 144;
// The 26 characters of the track text fill bytes 144 to 169, so the count follows directly; a
// longer text would lose a character to it.
constexpr std::size_t kTrackCountOffset = 170;
// 250 kbit/s MFM: the double-density rate of these diskettes.
constexpr std::uint8_t kImdModeMfm250 = 5;
// A normal record is followed by the whole sector, a compressed one by a single fill byte.
constexpr std::uint8_t kImdNormalData = 0x01;
constexpr std::uint8_t kImdCompressed = 0x02;
}  // namespace

int data_cylinders(std::size_t data_bytes) {
  // Rounds up: 9216 bytes need 1 cylinder, 9217 need 2 and 0 need none.
  return static_cast<int>((data_bytes + kCylinderBytes - 1) / kCylinderBytes);
}

std::vector<std::uint8_t> disk_header(const ScenarioDisk& disk, int n) {
  std::vector<std::uint8_t> cylinder(kCylinderBytes, 0);
  std::span<std::uint8_t> out(cylinder);
  for (std::size_t i = 0; i < 4; ++i) cylinder[kVersionOffset + i] = disk.version_bytes[i];
  cylinder[kValidityOffset] = disk.byte71;
  put_be32(out, kSaveTimeOffset, disk.save_time_hundredths);
  put_be32(out, kSaveDayOffset, disk.save_day);
  put_text(out, kTrackTextOffset, kTrackCountText.size(), std::string(kTrackCountText));
  // One byte is enough because build_flat_image refuses more than 79 cylinders before it calls
  // this.
  cylinder[kTrackCountOffset] = static_cast<std::uint8_t>(n);
  return cylinder;
}

Result<std::vector<std::uint8_t>> build_flat_image(ByteView data, std::size_t data_bytes,
                                                   const ScenarioDisk& disk) {
  int n = data_cylinders(data_bytes);
  // One cylinder is taken by the header, so the largest data area is 79 x 9216 = 728064 bytes.
  if (n > kDiskCylinders - 1) {
    return make_error("The data area of " + std::to_string(data_bytes) + " bytes needs " +
                      std::to_string(n) + " cylinders; a data disk holds " +
                      std::to_string(kDiskCylinders - 1) + " after its header.");
  }
  std::vector<std::uint8_t> image = disk_header(disk, n);
  image.resize(kCylinderBytes * kDiskCylinders, 0);
  // Bytes beyond data_bytes are not copied, which keeps the copy inside the cylinders checked
  // above; a shorter data leaves zeros behind it.
  std::copy(data.data(), data.data() + std::min(data.size(), data_bytes),
            image.begin() + static_cast<std::ptrdiff_t>(kCylinderBytes));
  return image;
}

Result<std::vector<std::uint8_t>> build_imd_image(ByteView flat, int sectors_per_track,
                                                  const std::string& header_date,
                                                  const std::string& header_time,
                                                  const std::string& comment) {
  if (sectors_per_track != 9 && sectors_per_track != 18) {
    return make_error("The disk format is 9 or 18 sectors per track.");
  }
  // A partial cylinder would make the sector loop below read past the end of flat.
  if (flat.size() % kCylinderBytes != 0) {
    return make_error("A flat image holds whole cylinders of 9216 bytes.");
  }
  const std::size_t sector_bytes = kTrackBytes / static_cast<std::size_t>(sectors_per_track);
  // The code gives the size as 128 shifted left by it: 1 is 256 bytes, 2 is 512.
  const std::uint8_t size_code = sectors_per_track == 18 ? 1 : 2;  // 256 or 512 bytes
  ByteWriter w;
  // Signature line "IMD 1.18: dd/mm/yyyy hh:mm:ss", comment, 1Ah.
  std::string year = (header_date.size() == 8 && header_date.substr(6, 2) >= "86" ? "19" : "20") +
                     (header_date.size() == 8 ? header_date.substr(6, 2) : std::string("00"));
  // Month and day change places: "03/15/92" becomes "15/03/1992". Years 86 to 99 count as 19xx,
  // lower ones as 20xx, and a date that is not 8 characters long gives the fixed one.
  std::string stamp = header_date.size() == 8
                          ? header_date.substr(3, 2) + "/" + header_date.substr(0, 2) + "/" + year
                          : std::string("01/01/1986");
  std::string line = "IMD 1.18: " + stamp + " " + header_time + "\r\n" + comment;
  w.text(line, line.size());
  w.u8(0x1A);
  const int cylinders = static_cast<int>(flat.size() / kCylinderBytes);
  for (int c = 0; c < cylinders; ++c) {
    for (int head = 0; head < 2; ++head) {
      w.u8(kImdModeMfm250);
      w.u8(static_cast<std::uint8_t>(c));
      w.u8(static_cast<std::uint8_t>(head));
      w.u8(static_cast<std::uint8_t>(sectors_per_track));
      w.u8(size_code);
      // 18-sector disks number head 1's sectors on from head 0's (19-36).
      int first = (sectors_per_track == 18 && head == 1) ? 19 : 1;
      // The numbering map ascends, so the data records below must be written in the same order.
      for (int s = 0; s < sectors_per_track; ++s) w.u8(static_cast<std::uint8_t>(first + s));
      // Cylinder 1, head 1 starts at 9216 + 4608 = 13824.
      std::size_t track_at = static_cast<std::size_t>(c) * kCylinderBytes +
                             static_cast<std::size_t>(head) * kTrackBytes;
      for (int s = 0; s < sectors_per_track; ++s) {
        ByteView sector =
            flat.sub(track_at + static_cast<std::size_t>(s) * sector_bytes, sector_bytes);
        const std::uint8_t* begin = sector.data();
        bool uniform = std::all_of(begin, begin + sector.size(),
                                   [&](std::uint8_t b) { return b == begin[0]; });
        // A 512-byte sector of zeros takes 2 bytes instead of 513, so the unused end of the disk
        // costs little.
        if (uniform) {
          w.u8(kImdCompressed);
          w.u8(begin[0]);
        } else {
          w.u8(kImdNormalData);
          w.bytes(sector.span());
        }
      }
    }
  }
  return w.take();
}

}  // namespace qvr::qvrsim
