// The plot cache over a file kept in memory: the window and what reaches the file, window
// moves in both placements, and the identity file that decides whether plot data are reused.
#include "main/database/plot_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "testkit/temp_directory.h"

namespace qvr::database {
namespace {

// A byte-position file in memory that records every write. Reads beyond the end give zeros.
class MemoryCacheFile final : public CacheFile {
 public:
  struct Write {
    std::uint32_t position;
    std::size_t count;
    bool operator==(const Write&) const = default;
  };
  std::vector<std::uint8_t> bytes;
  std::vector<Write> writes;
  bool opened = false;

  bool open(const std::string&) override { return opened = true; }
  bool close() override {
    opened = false;
    return true;
  }
  bool write(std::uint32_t position, std::span<const std::uint8_t> data) override {
    if (bytes.size() < position + data.size()) bytes.resize(position + data.size(), 0);
    std::copy(data.begin(), data.end(), bytes.begin() + position);
    writes.push_back({position, data.size()});
    return true;
  }
  bool read(std::uint32_t position, std::span<std::uint8_t> buffer) override {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = position + i < bytes.size() ? bytes[position + i] : 0;
    }
    return true;
  }
};

PlotRecordBytes record_of(int r) {
  PlotRecordBytes bytes{};
  bytes[0] = static_cast<std::uint8_t>(r & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(r >> 8);
  bytes[41] = 0x5A;
  return bytes;
}

struct CacheTest : ::testing::Test {
  testkit::TempDirectory dir;
  MemoryCacheFile file;
  PlotCache cache{file, dir.path()};
};

TEST_F(CacheTest, FifteenHundredAndOneRecordsFitTheWindowTheNextGoesToTheFile) {
  cache.open();
  for (int r = 0; r < kCacheWindowRecords; ++r) cache.put(r, record_of(r));
  EXPECT_TRUE(file.writes.empty());
  EXPECT_TRUE(cache.dirty());
  cache.put(1501, record_of(1501));
  EXPECT_EQ(file.writes, (std::vector<MemoryCacheFile::Write>{{1501 * 42, 42}}));
  EXPECT_EQ(cache.high_water_mark(), 1502);
  cache.close();
  EXPECT_EQ(file.writes.back(), (MemoryCacheFile::Write{0, kCacheWindowBytes}));
  EXPECT_FALSE(file.opened);

  // A new opening reads them back, the last one through a window move.
  cache.open();
  EXPECT_EQ(cache.high_water_mark(), 0);
  EXPECT_EQ(cache.get(0), record_of(0));
  EXPECT_EQ(cache.get(1500), record_of(1500));
  EXPECT_EQ(cache.window_start(), 0);
  EXPECT_EQ(cache.get(1501), record_of(1501));
  EXPECT_EQ(cache.window_start(), 1491);
}

TEST_F(CacheTest, WindowMovesWriteBackTheUsedPartAndStartByThePlacement) {
  struct Case {
    CachePlacement placement;
    int wanted;
    int start;
  } cases[] = {{CachePlacement::Centred, 3600, 2850},
               {CachePlacement::Ahead, 3600, 3590},
               {CachePlacement::Centred, 1000, 250},
               {CachePlacement::Centred, 400, 0},
               {CachePlacement::Ahead, 5, 0}};
  for (const Case& c : cases) {
    MemoryCacheFile f;
    PlotCache pc(f, dir.path());
    pc.open();
    pc.set_placement(CachePlacement::Centred);
    for (int r = 0; r < 4000; ++r) pc.put(r, record_of(r));
    pc.close();
    f.writes.clear();

    pc.open();
    EXPECT_EQ(pc.get(2000), record_of(2000));  // ahead: the window starts at 1990
    EXPECT_EQ(pc.window_start(), 1990);
    pc.put(2001, record_of(7));  // dirty; high-water mark 2002
    pc.set_placement(c.placement);
    EXPECT_EQ(pc.get(c.wanted), record_of(c.wanted));
    EXPECT_EQ(pc.window_start(), c.start) << c.wanted;
    // Only the records up to the high-water mark went back to the file.
    EXPECT_EQ(f.writes, (std::vector<MemoryCacheFile::Write>{{1990 * 42, 12 * 42}})) << c.wanted;
    EXPECT_FALSE(pc.dirty());
    pc.close();
    EXPECT_EQ(f.writes.size(), 1u) << "a clean window is not written at close";
    const PlotRecordBytes seven = record_of(7);
    EXPECT_TRUE(std::equal(seven.begin(), seven.end(), f.bytes.begin() + 2001 * 42));
  }
}

TEST_F(CacheTest, GetAndPutOpenTheCacheAndIgnoreNegativeRecords) {
  cache.put(-1, record_of(1));
  EXPECT_FALSE(cache.is_open());
  EXPECT_EQ(cache.get(-4), PlotRecordBytes{});
  EXPECT_FALSE(cache.is_open());
  cache.put(3, record_of(3));
  EXPECT_TRUE(cache.is_open());
  EXPECT_EQ(cache.high_water_mark(), 4);
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST_F(CacheTest, IdentityNamesTheLocationAndTheItem) {
  const std::string name = "NORTHFIELD PLANT" + std::string(26, ' ');
  cache.open();
  for (int r = 0; r < 120; ++r) cache.put(r, record_of(r));
  cache.close();
  write_text(cache.data_path(), "");  // the data file exists (the memory file stands for it)
  ASSERT_TRUE(cache.write_identity(name, 2, 17).ok());

  {
    // Closed before the file is removed below (Windows refuses to delete an open file).
    std::ifstream in(cache.identity_path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, name + "\r\n2\r\n120\r\n17\r\n");
  }

  struct Case {
    std::string location;
    int item;
    bool valid;
  } cases[] = {{name, 2, true},
               {"  NORTHFIELD PLANT", 2, true},  // outer blanks do not count
               {name, 1, false},
               {name, 3, false},
               {"NORTHFIELD PLANT 2", 2, false}};
  for (const Case& c : cases) {
    PlotCache other(file, dir.path());
    const auto identity = other.check_identity(c.location, c.item);
    EXPECT_EQ(identity.has_value(), c.valid) << c.location << " " << c.item;
    if (identity) {
      EXPECT_EQ(*identity, (CacheIdentity{120, 17}));
      EXPECT_EQ(other.high_water_mark(), 120);
    }
  }

  std::filesystem::remove(cache.data_path());
  EXPECT_FALSE(cache.check_identity(name, 2)) << "CACHE.DAT missing";
  write_text(cache.data_path(), "");
  cache.forget_identity();
  EXPECT_FALSE(cache.check_identity(name, 2)) << "CACHE.ID missing";
}

// CACHE.ID vouches for CACHE.DAT: when it is written, every record put so far is in the file,
// also those still in the window (a kill right after it then leaves data that match it).
TEST_F(CacheTest, TheIdentityIsWrittenOnlyAfterTheDataAreInTheFile) {
  cache.open();
  for (int r = 0; r < 20; ++r) cache.put(r, record_of(r));
  EXPECT_TRUE(file.writes.empty());  // all in the window so far
  ASSERT_TRUE(cache.write_identity("Plant A", 1, 0));
  ASSERT_EQ(file.bytes.size(), 20 * kPlotRecordSize);
  for (int r = 0; r < 20; ++r) {
    const PlotRecordBytes expected = record_of(r);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                           file.bytes.begin() + r * static_cast<std::ptrdiff_t>(kPlotRecordSize)))
        << r;
  }
  EXPECT_FALSE(cache.dirty());
  EXPECT_TRUE(std::filesystem::exists(cache.identity_path()));
}

TEST_F(CacheTest, ANameWithACommaNeverMatchesADamagedCountIsBounded) {
  write_text(cache.data_path(), "");
  const std::string comma = "PLANT 4, FEEDER 2";
  ASSERT_TRUE(cache.write_identity(comma, 1, 0).ok());
  EXPECT_FALSE(cache.check_identity(comma, 1));

  write_text(cache.identity_path(), "PLANT 4\r\n1\r\n999999\r\n-5\r\n");
  const auto identity = cache.check_identity("PLANT 4", 1);
  ASSERT_TRUE(identity);
  EXPECT_EQ(*identity, (CacheIdentity{32000, 0}));

  write_text(cache.identity_path(), "PLANT 4");
  EXPECT_FALSE(cache.check_identity("PLANT 4", 1)) << "a file cut short";
}

TEST(IdentityFields, CommasLineEndsAndQuotes) {
  EXPECT_EQ(identity_fields("  A B  \r\n2\r\n"), (std::vector<std::string>{"A B", "2"}));
  EXPECT_EQ(identity_fields("A, B\n3"), (std::vector<std::string>{"A", "B", "3"}));
  EXPECT_EQ(identity_fields("\"A, B\" x\r\n1"), (std::vector<std::string>{"A, B", "1"}));
}

}  // namespace
}  // namespace qvr::database
