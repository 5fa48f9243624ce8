/*
 * Tests the two image formats directly and through the diskette drives that load them from files.
 * flat_image builds bytes whose values depend on their position, imd_image wraps such bytes in
 * ImageDisk records, and flat_bytes cuts the expected piece out of the flat original, so both
 * formats are held to one source. The read helper sizes the buffer to each request, which leaves
 * the request or the image as the cause of a failure.
 */
#include "platform/disk_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/diskette.h"
#include "testkit/temp_directory.h"

namespace qvr::platform {
namespace {

// Cylinder c, head h, byte i of a flat image holds a value that names all three, so that a
// read from the wrong place shows.
std::uint8_t pattern(std::size_t c, std::size_t h, std::size_t i) {
  // i * 13 repeats in a byte after 256 steps, so without i / 256 neighbouring 256-byte sectors
  // would be equal and a read of the wrong one would pass. With c = 0 and h = 0, byte 0 is 0 and
  // byte 256 is 3328 + 1, which is 1 in a byte.
  return static_cast<std::uint8_t>(c * 31 + h * 7 + i * 13 + i / 256);
}

std::vector<std::uint8_t> flat_image(int cylinders) {
  std::vector<std::uint8_t> bytes;
  for (int c = 0; c < cylinders; ++c)
    for (int h = 0; h < 2; ++h)
      for (std::size_t i = 0; i < kFlatTrackBytes; ++i)
        bytes.push_back(pattern(static_cast<std::size_t>(c), static_cast<std::size_t>(h), i));
  return bytes;
}

// A small ImageDisk writer: one track per cylinder and head in the 9 x 512 or 18 x 256 layout
// of the flat image's bytes, with per-sector overrides of the data record type.
std::vector<std::uint8_t> imd_image(const std::vector<std::uint8_t>& flat, int per_track,
                                    int data_type_of_c1h0s2 = 1) {
  std::vector<std::uint8_t> out;
  std::string sig = "IMD 1.18: 01/01/2000 00:00:00\r\ntest dump";
  out.insert(out.end(), sig.begin(), sig.end());
  out.push_back(0x1A);
  // 9 sectors a track give 512 bytes and 18 give 256, matching the size codes 2 and 1 written
  // below.
  const std::size_t size = kFlatTrackBytes / static_cast<std::size_t>(per_track);
  const int cylinders = static_cast<int>(flat.size() / kFlatCylinderBytes);
  for (int c = 0; c < cylinders; ++c) {
    for (int h = 0; h < 2; ++h) {
      out.push_back(5);  // mode: 250 kbit/s MFM
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(h));
      out.push_back(static_cast<std::uint8_t>(per_track));
      out.push_back(per_track == 18 ? 1 : 2);
      const int first = per_track == 18 && h == 1 ? 19 : 1;
      for (int s = 0; s < per_track; ++s) out.push_back(static_cast<std::uint8_t>(first + s));
      for (int s = 0; s < per_track; ++s) {
        std::size_t at = static_cast<std::size_t>(c) * kFlatCylinderBytes +
                         static_cast<std::size_t>(h) * kFlatTrackBytes +
                         static_cast<std::size_t>(s) * size;
        // The index s counts from 0, so s == 1 is the sector numbered 2.
        int type = (c == 1 && h == 0 && s == 1) ? data_type_of_c1h0s2 : 1;
        out.push_back(static_cast<std::uint8_t>(type));
        // Type 0 has no bytes after it, and the other even types carry a single one. That byte
        // stands for the sector only if the flat bytes there are all equal, which a caller
        // choosing such a type has to arrange.
        if (type == 0) continue;
        if (type % 2 == 0) {
          out.push_back(flat[at]);
        } else {
          out.insert(out.end(), flat.begin() + static_cast<std::ptrdiff_t>(at),
                     flat.begin() + static_cast<std::ptrdiff_t>(at + size));
        }
      }
    }
  }
  return out;
}

int read(const DiskImage& image, SectorRequest r, std::vector<std::uint8_t>& out) {
  // The size matches byte_count(), as a valid read needs, and the EEh fill keeps bytes of an
  // earlier read from passing for this one's.
  out.assign(r.byte_count(), 0xEE);
  return image.read(r, out);
}

std::vector<std::uint8_t> flat_bytes(const std::vector<std::uint8_t>& flat, int c, int h,
                                     std::size_t from, std::size_t n) {
  std::size_t at = static_cast<std::size_t>(c) * kFlatCylinderBytes +
                   static_cast<std::size_t>(h) * kFlatTrackBytes + from;
  return {flat.begin() + static_cast<std::ptrdiff_t>(at),
          flat.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

struct ReadCase {
  const char* name;
  SectorRequest request;
  int status;
  std::size_t track_offset;  // where the bytes lie in the track, when status is 0
};

TEST(FlatDiskImage, AnswersBothLayoutsAndRefusesEverythingElse) {
  const auto flat = flat_image(3);
  FlatDiskImage image(flat);
  // In the three-cylinder image, cylinder 3 is within the drive's 84 but starts at 27648, the end
  // of the bytes, so its sectors are missing; cylinder 90 already fails the seek. Size 1024 is a
  // valid request that neither layout has, while 300 is refused as a size.
  const ReadCase cases[] = {
      {"9x512 head 0 whole track", {1, 0, 1, 9, 512}, 0, 0},
      {"9x512 head 1 sectors 4-5", {2, 1, 4, 2, 512}, 0, 3 * 512},
      {"18x256 head 0 sector 18", {1, 0, 18, 1, 256}, 0, 17 * 256},
      {"18x256 head 1 numbered from 19", {1, 1, 19, 18, 256}, 0, 0},
      {"18x256 head 1 sector 1 does not exist",
       {1, 1, 1, 1, 256},
       drive_status::kSectorNotFound,
       0},
      {"9x512 sector 10", {0, 0, 9, 2, 512}, drive_status::kSectorNotFound, 0},
      {"sector 0", {0, 0, 0, 1, 512}, drive_status::kSectorNotFound, 0},
      {"1024-byte sectors", {0, 0, 1, 1, 1024}, drive_status::kSectorNotFound, 0},
      {"cylinder past a short image", {3, 0, 1, 1, 512}, drive_status::kSectorNotFound, 0},
      {"cylinder the drive cannot reach", {90, 0, 1, 1, 512}, drive_status::kSeekFailed, 0},
      {"head 2", {0, 2, 1, 1, 512}, drive_status::kInvalidCommand, 0},
      {"300-byte sectors", {0, 0, 1, 1, 300}, drive_status::kInvalidCommand, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(read(image, c.request, out), c.status);
    if (c.status == 0) {
      EXPECT_EQ(out,
                flat_bytes(flat, c.request.cylinder, c.request.head, c.track_offset, out.size()));
    }
  }
}

TEST(FlatDiskImage, ImageCutInsideASectorFailsThatSectorOnly) {
  auto flat = flat_image(2);
  flat.resize(kFlatCylinderBytes + 1000);  // cylinder 1 head 0: one whole 512 sector and a piece
  FlatDiskImage image(flat);
  std::vector<std::uint8_t> out;
  // Sector 1 needs bytes 0 to 511 of the 1000. Sectors 1 and 2 together need 1024, so the whole
  // read fails. Sector 3 of 256 bytes needs 512 to 767, which the piece still holds.
  EXPECT_EQ(read(image, {1, 0, 1, 1, 512}, out), 0);
  EXPECT_EQ(read(image, {1, 0, 1, 2, 512}, out), drive_status::kSectorNotFound);
  EXPECT_EQ(read(image, {1, 0, 3, 1, 256}, out), 0);
}

TEST(ImdDiskImage, DumpRecordsItsLayoutSoTheOtherLayoutFails) {
  const auto flat = flat_image(2);
  struct Case {
    int per_track;
    SectorRequest request;
    int status;
    std::size_t track_offset;
  };
  // On head 0 of the 18-sector dump, sector 18 is found but the following 19 is on head 1, so the
  // read of two fails. Cylinder 2 has no record in a two-cylinder dump, and 85 is turned away
  // before a track is looked up.
  const Case cases[] = {
      {9, {1, 1, 1, 9, 512}, 0, 0},
      {9, {0, 0, 1, 18, 256}, drive_status::kSectorNotFound, 0},
      {9, {1, 1, 19, 1, 256}, drive_status::kSectorNotFound, 0},
      {18, {1, 1, 19, 18, 256}, 0, 0},
      {18, {1, 0, 5, 3, 256}, 0, 4 * 256},
      {18, {0, 0, 1, 9, 512}, drive_status::kSectorNotFound, 0},
      {18, {1, 0, 18, 2, 256}, drive_status::kSectorNotFound, 0},      // runs past sector 18
      {18, {2, 0, 1, 1, 256}, drive_status::kAddressMarkNotFound, 0},  // unformatted track
      {18, {85, 0, 1, 1, 256}, drive_status::kSeekFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.per_track << " sectors, read c" << c.request.cylinder
                                    << " h" << c.request.head << " s" << c.request.first_sector
                                    << " x" << c.request.count << " of " << c.request.sector_bytes);
    auto image = ImdDiskImage::parse(imd_image(flat, c.per_track));
    ASSERT_TRUE(image.ok()) << image.error();
    std::vector<std::uint8_t> out;
    ASSERT_EQ(read(*image, c.request, out), c.status);
    if (c.status == 0) {
      EXPECT_EQ(out,
                flat_bytes(flat, c.request.cylinder, c.request.head, c.track_offset, out.size()));
    }
  }
}

TEST(ImdDiskImage, SectorDataRecordTypes) {
  auto flat = flat_image(2);
  // Sector 2 of cylinder 1 head 0 filled with one byte, so that the compressed records hold it.
  std::fill_n(flat.begin() + static_cast<std::ptrdiff_t>(kFlatCylinderBytes + 512), 512, 0x5A);
  struct Case {
    int type;
    int status;
  };
  for (Case c :
       {Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{4, 0}, Case{0, drive_status::kSectorNotFound},
        Case{5, drive_status::kDataError}, Case{8, drive_status::kDataError}}) {
    SCOPED_TRACE(c.type);
    auto image = ImdDiskImage::parse(imd_image(flat, 9, c.type));
    ASSERT_TRUE(image.ok()) << image.error();
    std::vector<std::uint8_t> out;
    // Three sectors with the altered one in the middle: a bad sector fails the whole read, not
    // just its own part.
    ASSERT_EQ(read(*image, {1, 0, 1, 3, 512}, out), c.status);
    if (c.status == 0) {
      EXPECT_EQ(out, flat_bytes(flat, 1, 0, 0, 3 * 512));
    }
    EXPECT_EQ(read(*image, {1, 0, 3, 1, 512}, out), 0);  // the sector after it reads
  }
}

TEST(ImdDiskImage, CylinderAndHeadMapsNameTheAddressFields) {
  // One track at physical cylinder 0 whose sectors claim cylinder 7: a read of cylinder 0
  // finds no sector with a matching address field.
  std::vector<std::uint8_t> f = {'I', 'M', 'D', ' ', 0x1A, 5, 0, 0x80, 1, 2, 1, 7, 2, 0x33};
  // The bytes after 1Ah are mode 5, cylinder 0, head byte 80h (head 0 with a cylinder map), one
  // sector, size code 2, sector number 1, cylinder map entry 7, data type 2 and its fill byte 33h.
  // Number, head and size all match the request, so the cylinder field alone decides.
  auto image = ImdDiskImage::parse(f);
  ASSERT_TRUE(image.ok()) << image.error();
  std::vector<std::uint8_t> out;
  EXPECT_EQ(read(*image, {0, 0, 1, 1, 512}, out), drive_status::kSectorNotFound);
}

TEST(ImdDiskImage, DamagedFilesFailWithAMessage) {
  const auto good = imd_image(flat_image(1), 9);
  // Each track takes 5 header bytes, 9 sector numbers and 9 records of 1 + 512 bytes, 4631 in all;
  // counting two of them back from the end avoids depending on the comment's length.
  const std::size_t first_track = good.size() - 2 * (5 + 9 + 9 * 513);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  auto with = [&](std::size_t offset, std::uint8_t value) {
    auto b = good;
    b[offset] = value;
    return b;
  };
  auto cut = [&](std::size_t size) {
    return std::vector<std::uint8_t>(good.begin(),
                                     good.begin() + static_cast<std::ptrdiff_t>(size));
  };
  // The cuts end inside the part they name: 3 of 5 header bytes, 3 of 9 sector numbers, 100 of 513
  // record bytes. The last row sets the second track's head byte to 0, so cylinder 0 head 0
  // appears twice.
  const Case cases[] = {
      {"no comment end", {'I', 'M', 'D', ' ', 'x'}},
      {"track header cut", cut(first_track + 3)},
      {"sector map cut", cut(first_track + 8)},
      {"sector data cut", cut(first_track + 5 + 9 + 100)},
      {"unknown mode", with(first_track, 6)},
      {"head 2", with(first_track + 2, 2)},
      {"size code 7", with(first_track + 4, 7)},
      {"data type 9", with(first_track + 5 + 9, 9)},
      {"two records of one track", with(first_track + 5 + 9 + 9 * 513 + 2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = ImdDiskImage::parse(c.bytes);
    EXPECT_FALSE(image.ok());
  }
  EXPECT_TRUE(ImdDiskImage::parse(good).ok());
}

class DisketteTest : public testing::Test {
 protected:
  void write(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Declared before dir_, because members are initialized in order of declaration and dir_ takes
  // its path from here.
  testkit::TempDirectory temp_{"diskette"};
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(DisketteTest, DrivesFollowTheirSettingsAndReportPcStatuses) {
  write(dir_ / "a.img", flat_image(2));
  // One byte after the end mark is too short for a track header, so this file has the signature
  // but does not parse.
  write(dir_ / "c.imd", {'I', 'M', 'D', ' ', 0x1A, 9});
  const std::string a = (dir_ / "a.img").string(), b = (dir_ / "missing.img").string(),
                    c = (dir_ / "c.imd").string();
  // The lookup hands out pointers into a, b and c, which live to the end of the test; other names
  // give null.
  auto drives = ImageDiskette::from_settings([&](const char* name) -> const char* {
    std::string n = name;
    if (n == "QVR_DRIVE_A") return a.c_str();
    if (n == "QVR_DRIVE_B") return b.c_str();
    if (n == "QVR_DRIVE_C") return c.c_str();
    return nullptr;
  });
  std::vector<std::uint8_t> out(512);
  const SectorRequest one{1, 0, 1, 1, 512};
  EXPECT_EQ(drives.read_sectors(0, one, out), 0);
  EXPECT_EQ(out, flat_bytes(flat_image(2), 1, 0, 0, 512));
  EXPECT_EQ(drives.read_sectors(1, one, out), drive_status::kTimeOut);
  EXPECT_EQ(drives.read_sectors(2, one, out), drive_status::kNotReady);
  EXPECT_NE(drives.image_problem(2), "");
  EXPECT_EQ(drives.read_sectors(3, one, out), drive_status::kSeekFailed);
  EXPECT_EQ(drives.read_sectors(4, one, out), drive_status::kSeekFailed);
  std::vector<std::uint8_t> small(100);
  EXPECT_EQ(drives.read_sectors(0, one, small), drive_status::kInvalidCommand);

  // A new file behind drive A is a new diskette.
  write(dir_ / "a.img", std::vector<std::uint8_t>(kFlatCylinderBytes * 3, 0x77));
  // No call here tells the drives of the change, so the read itself has to notice it. Cylinder 1
  // is present in both files, and 77h marks the new one.
  ASSERT_EQ(drives.read_sectors(0, one, out), 0);
  EXPECT_EQ(out, std::vector<std::uint8_t>(512, 0x77));
  std::filesystem::remove(dir_ / "a.img");
  // A drive whose file is gone reports the same status as drive 1, whose file never existed.
  EXPECT_EQ(drives.read_sectors(0, one, out), drive_status::kTimeOut);
}

TEST(DriveLetters, OnlyAToDInEitherCase) {
  EXPECT_EQ(drive_number_of_letter('A'), 0);
  EXPECT_EQ(drive_number_of_letter('d'), 3);
  EXPECT_EQ(drive_number_of_letter('E'), std::nullopt);
  EXPECT_EQ(drive_number_of_letter(' '), std::nullopt);
}

}  // namespace
}  // namespace qvr::platform
