// Data-disk images: cylinder 0 holds the disk header, cylinders 1 to N the data area, 9216
// bytes a cylinder (head 0's 4608 bytes, then head 1's).
//
// The flat image lists the cylinders in order, head 0 before head 1, for a whole 80-cylinder
// diskette; the bytes are the same for the 9 x 512 and the 18 x 256 layouts. The ImageDisk
// (.IMD) image records one of the layouts: per track its mode, cylinder, head, sector count,
// size code and sector numbering, then one data record per sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/result.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {

inline constexpr std::size_t kCylinderBytes = 9216;
inline constexpr std::size_t kTrackBytes = 4608;
inline constexpr int kDiskCylinders = 80;
inline constexpr std::string_view kTrackCountText = "NUMBER OF TRACK WRITTEN IS";

// Cylinders needed after cylinder 0 for a data area of data_bytes (the end address minus the
// data area's first address).
int data_cylinders(std::size_t data_bytes);

// The 9216 bytes of cylinder 0 for n data cylinders.
std::vector<std::uint8_t> disk_header(const ScenarioDisk& disk, int n);

// The flat image of a whole diskette: cylinder 0, then the data area cylinder by cylinder from
// cylinder 1 (zero-filled after its end). data may be shorter than data_bytes (a damaged
// image); N is taken from data_bytes. Fails when the data area needs more cylinders than the
// diskette has.
Result<std::vector<std::uint8_t>> build_flat_image(ByteView data, std::size_t data_bytes,
                                                   const ScenarioDisk& disk);

// The ImageDisk file of a flat image in the 9- or 18-sector layout. header_date and
// header_time ("mm/dd/yy", "hh:mm:ss") stamp its signature line so that the output is
// reproducible.
Result<std::vector<std::uint8_t>> build_imd_image(ByteView flat, int sectors_per_track,
                                                  const std::string& header_date,
                                                  const std::string& header_time,
                                                  const std::string& comment);

}  // namespace qvr::qvrsim
