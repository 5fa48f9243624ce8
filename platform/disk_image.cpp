/*
 * Serves sector reads from diskette image files and answers with PC diskette status bytes.
 * load_disk_image reads the whole file and hands it to disk_image_from_bytes, which picks the
 * ImageDisk parser by signature and the flat form otherwise. A flat image computes a byte offset
 * from the request, while an ImageDisk image searches its parsed tracks for sectors with matching
 * address fields. Both check the request first, then the cylinder range, then the data, so the
 * status names the earliest failure. Parsing copies the sector bytes, so a parsed image keeps no
 * reference to the file buffer.
 */
#include "platform/disk_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qvr::platform {

namespace {

constexpr int kImdModes = 6;      // 0-5: the data rates and encodings ImageDisk knows
constexpr int kImdSizeCodes = 7;  // 0-6: 128 to 8192 bytes
constexpr int kImdDataTypes = 9;  // 00h-08h
constexpr std::uint8_t kImdCylinderMapFlag = 0x80;
constexpr std::uint8_t kImdHeadMapFlag = 0x40;
constexpr std::uint8_t kImdCommentEnd = 0x1A;

bool is_sector_size(int bytes) {
  return bytes == 128 || bytes == 256 || bytes == 512 || bytes == 1024;
}

// Reads bytes of a file one field at a time; every read checks what is left.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool at_end() const { return at_ >= bytes_.size(); }
  std::size_t offset() const { return at_; }
  // u8 and take move on without a test of their own, so callers ask here first. The position never
  // passes the end while they do, which keeps the unsigned subtraction from wrapping.
  bool has(std::size_t n) const { return n <= bytes_.size() - at_; }
  std::uint8_t u8() { return bytes_[at_++]; }
  std::span<const std::uint8_t> take(std::size_t n) {
    auto part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

Error imd_error(std::size_t offset, const std::string& what) {
  return make_error("ImageDisk file damaged at byte " + std::to_string(offset) + ": " + what);
}

}  // namespace

bool request_is_valid(const SectorRequest& request, std::size_t buffer_bytes) {
  // Sector numbers end at 255: first_sector 250 allows a count of 6 but not 7. The buffer
  // comparison comes last, so byte_count only multiplies values already known to be positive.
  return request.head >= 0 && request.head <= 1 && request.count >= 1 && request.count <= 255 &&
         request.first_sector >= 0 && request.first_sector + request.count - 1 <= 255 &&
         request.cylinder >= 0 && is_sector_size(request.sector_bytes) &&
         buffer_bytes == request.byte_count();
}

int FlatDiskImage::read(const SectorRequest& request, std::span<std::uint8_t> out) const {
  if (!request_is_valid(request, out.size())) return drive_status::kInvalidCommand;
  if (request.cylinder >= kDriveCylinders) return drive_status::kSeekFailed;
  // The two layouts of the analyzer's disks: 9 x 512 numbered 1-9 on both heads, 18 x 256
  // numbered 1-18 on head 0 and 19-36 on head 1. Any other size or number is not on the disk.
  int first_number = 0;
  int per_track = 0;
  if (request.sector_bytes == 512) {
    first_number = 1;
    per_track = 9;
  } else if (request.sector_bytes == 256) {
    first_number = request.head == 0 ? 1 : 19;
    per_track = 18;
  } else {
    return drive_status::kSectorNotFound;
  }
  const int first_index = request.first_sector - first_number;
  // Works on the index within the track, so a request cannot run on to the next head: sector 9 of
  // 512 bytes with count 2 gives index 8, and 8 + 2 exceeds 9.
  if (first_index < 0 || first_index + request.count > per_track)
    return drive_status::kSectorNotFound;
  // Cylinder 1, head 1, sector 20 of 256 bytes has index 1 and lies at 9216 + 4608 + 256 = 14080.
  const std::size_t at =
      static_cast<std::size_t>(request.cylinder) * kFlatCylinderBytes +
      static_cast<std::size_t>(request.head) * kFlatTrackBytes +
      static_cast<std::size_t>(first_index) * static_cast<std::size_t>(request.sector_bytes);
  // A short image ends before the sectors asked for: they are not on the disk.
  if (at > bytes_.size() || out.size() > bytes_.size() - at) return drive_status::kSectorNotFound;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
  return drive_status::kOk;
}

bool looks_like_imd(std::span<const std::uint8_t> file) {
  return file.size() >= 4 && file[0] == 'I' && file[1] == 'M' && file[2] == 'D' && file[3] == ' ';
}

Result<ImdDiskImage> ImdDiskImage::parse(std::span<const std::uint8_t> file) {
  if (!looks_like_imd(file)) return make_error("not an ImageDisk file (no \"IMD \" signature)");
  auto end_of_comment = std::find(file.begin(), file.end(), kImdCommentEnd);
  if (end_of_comment == file.end())
    return imd_error(file.size(), "the comment has no 1Ah end mark");
  ImdDiskImage image;
  // The stored comment starts at the signature and leaves out the 1Ah.
  image.comment_.assign(file.begin(), end_of_comment);
  Cursor in(file.subspan(static_cast<std::size_t>(end_of_comment - file.begin()) + 1));
  // The cursor counts from the first track record; base turns its offsets into file offsets for
  // the error messages.
  const std::size_t base = static_cast<std::size_t>(end_of_comment - file.begin()) + 1;
  while (!in.at_end()) {
    const std::size_t track_at = base + in.offset();
    if (!in.has(5)) return imd_error(track_at, "a track header is cut short");
    const int mode = in.u8();
    const int cylinder = in.u8();
    const std::uint8_t head_byte = in.u8();
    const int count = in.u8();
    const int size_code = in.u8();
    if (mode >= kImdModes) return imd_error(track_at, "unknown mode " + std::to_string(mode));
    const int head = head_byte & 0x3F;
    if (head > 1 || (head_byte & 0x30) != 0) {
      return imd_error(track_at + 2, "head byte " + std::to_string(head_byte));
    }
    if (size_code >= kImdSizeCodes) {
      return imd_error(track_at + 4, "unknown sector size code " + std::to_string(size_code));
    }
    // Each cylinder and head pair may appear once, so find_track has a single answer. Finished
    // tracks are added at the end of the loop, so this compares against earlier records only.
    if (image.find_track(cylinder, head) != nullptr) {
      return imd_error(track_at, "a second record for cylinder " + std::to_string(cylinder) +
                                     " head " + std::to_string(head));
    }
    const int size_bytes = 128 << size_code;
    ImdTrack track;
    track.cylinder = cylinder;
    track.head = head;
    track.sectors.resize(static_cast<std::size_t>(count));
    // The number map is always there and each flag adds one more, all with one byte per sector: 9
    // sectors with both flags need 27 bytes.
    const std::size_t maps =
        1 + ((head_byte & kImdCylinderMapFlag) ? 1 : 0) + ((head_byte & kImdHeadMapFlag) ? 1 : 0);
    if (!in.has(maps * static_cast<std::size_t>(count))) {
      return imd_error(base + in.offset(), "the sector maps run past the end of the file");
    }
    for (ImdSector& s : track.sectors) {
      s.number = in.u8();
      // The physical position serves as the address field unless a map below overrides it.
      s.cylinder_id = cylinder;
      s.head_id = head;
      s.size_bytes = size_bytes;
    }
    if (head_byte & kImdCylinderMapFlag) {
      for (ImdSector& s : track.sectors) s.cylinder_id = in.u8();
    }
    if (head_byte & kImdHeadMapFlag) {
      for (ImdSector& s : track.sectors) s.head_id = in.u8();
    }
    for (ImdSector& s : track.sectors) {
      const std::size_t record_at = base + in.offset();
      if (!in.has(1)) return imd_error(record_at, "a sector data record is missing");
      s.data_type = in.u8();
      if (s.data_type >= kImdDataTypes) {
        return imd_error(record_at, "unknown sector data type " + std::to_string(s.data_type));
      }
      // Must come before the parity test, since 0 is even but has no fill byte after it; data
      // stays empty.
      if (s.data_type == 0) continue;  // the imaging drive could not read this sector
      const bool compressed = s.data_type % 2 == 0;
      // Type 2 takes one byte and repeats it size_bytes times; type 1 takes size_bytes bytes.
      const std::size_t need = compressed ? 1 : static_cast<std::size_t>(size_bytes);
      if (!in.has(need)) return imd_error(record_at, "sector data run past the end of the file");
      auto bytes = in.take(need);
      if (compressed) {
        s.data.assign(static_cast<std::size_t>(size_bytes), bytes[0]);
      } else {
        s.data.assign(bytes.begin(), bytes.end());
      }
    }
    image.tracks_.push_back(std::move(track));
  }
  return image;
}

const ImdTrack* ImdDiskImage::find_track(int cylinder, int head) const {
  for (const ImdTrack& t : tracks_) {
    if (t.cylinder == cylinder && t.head == head) return &t;
  }
  return nullptr;
}

int ImdDiskImage::read(const SectorRequest& request, std::span<std::uint8_t> out) const {
  if (!request_is_valid(request, out.size())) return drive_status::kInvalidCommand;
  if (request.cylinder >= kDriveCylinders) return drive_status::kSeekFailed;
  const ImdTrack* track = find_track(request.cylinder, request.head);
  // A track the dump does not hold was never formatted: the drive finds no address marks.
  if (track == nullptr || track->sectors.empty()) return drive_status::kAddressMarkNotFound;
  const std::size_t size = static_cast<std::size_t>(request.sector_bytes);
  for (int i = 0; i < request.count; ++i) {
    const int number = request.first_sector + i;
    // The controller takes the sector whose address field matches cylinder, head, number and
    // size; a sector of another size is a different sector.
    auto found =
        std::find_if(track->sectors.begin(), track->sectors.end(), [&](const ImdSector& s) {
          return s.number == number && s.cylinder_id == request.cylinder &&
                 s.head_id == request.head && s.size_bytes == request.sector_bytes;
        });
    if (found == track->sectors.end()) return drive_status::kSectorNotFound;
    if (found->data_type == 0) return drive_status::kSectorNotFound;
    // Types 3 and 4, deleted data, are read like 1 and 2; from 5 up the stored bytes are withheld
    // and the read ends with the error.
    if (found->data_type >= 5) return drive_status::kDataError;
    // The match on size_bytes makes data exactly size bytes long, so sector i fills its own slot:
    // with 512-byte sectors, i = 2 starts at 1024.
    std::copy(found->data.begin(), found->data.end(),
              out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * size));
  }
  return drive_status::kOk;
}

bool could_be_disk_image(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string head(4, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file under four bytes sets the fail state and goes on to the size test, which it cannot
  // pass. The signature alone is enough here; damage shows up when the file is parsed.
  if (in && head == "IMD ") return true;  // the ImageDisk signature
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // On failure file_size returns the largest value, so error has to be tested with it.
  return !error && size >= kFlatCylinderBytes;
}

Result<std::unique_ptr<DiskImage>> disk_image_from_bytes(std::vector<std::uint8_t> bytes) {
  if (looks_like_imd(bytes)) {
    auto imd = ImdDiskImage::parse(bytes);
    // A damaged ImageDisk file is an error and does not fall back to the flat form.
    if (!imd.ok()) return make_error(imd.error());
    return std::unique_ptr<DiskImage>(std::make_unique<ImdDiskImage>(std::move(*imd)));
  }
  return std::unique_ptr<DiskImage>(std::make_unique<FlatDiskImage>(std::move(bytes)));
}

Result<std::unique_ptr<DiskImage>> load_disk_image(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return make_error("cannot open the disk image " + path.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return make_error("cannot read the disk image " + path.string());
  auto image = disk_image_from_bytes(std::move(bytes));
  if (!image.ok()) return make_error(path.string() + ": " + image.error());
  return image;
}

}  // namespace qvr::platform
