// The plot cache: the trend plots' 42-byte plot records of the active location in CACHE.DAT
// (record r, counted from 0, at byte r x 42), with a window of 1501 records kept in memory,
// and CACHE.ID, which names the location and the Summaries item the records were built for,
// so that a second plot of the same kind reuses them.
//
// CACHE.DAT is reached through a byte-position file service (the resident driver's client
// file in the running program); CACHE.ID is an ordinary text file of four lines: the location
// name as stored (42 characters), the Summaries item (1 RMS/Impulse, 2 Frequency, 3 Sensor),
// the high-water mark and the number of frequency events, numbers without blanks. It is read
// as comma-separated fields, so a location name holding a comma never matches and its plot
// data are always rebuilt.
//
// The cache knows the records only as bytes; the plots decode their fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace qvr::database {

inline constexpr std::size_t kPlotRecordSize = 42;
inline constexpr int kCacheWindowRecords = 1501;
inline constexpr std::size_t kCacheWindowBytes = kCacheWindowRecords * kPlotRecordSize;  // 63042
inline constexpr int kCentredLead = 750;  // records a centred window starts before the wanted one
inline constexpr int kAheadLead = 10;     // the same for ahead placement
inline constexpr std::string_view kPlotCacheDataName = "CACHE.DAT";
inline constexpr std::string_view kPlotCacheIdName = "CACHE.ID";

using PlotRecordBytes = std::array<std::uint8_t, kPlotRecordSize>;

// A binary file read and written at byte positions. Failures are answered with false; the
// cache does not report them (the identity decides whether cached data are trusted).
class CacheFile {
 public:
  virtual ~CacheFile() = default;
  // Opens the file, creating it when missing.
  virtual bool open(const std::string& name) = 0;
  virtual bool close() = 0;
  virtual bool write(std::uint32_t position, std::span<const std::uint8_t> data) = 0;
  // Bytes beyond the end of the file read as whatever the service leaves in the buffer.
  virtual bool read(std::uint32_t position, std::span<std::uint8_t> buffer) = 0;
};

// Where a new window starts when a wanted record lies outside the current one: centred (750
// records before it) while plot data are built, ahead (10 before it) while plots are drawn.
enum class CachePlacement { Centred, Ahead };

// What CACHE.ID says about the cached data when it names the asked-for location and item.
struct CacheIdentity {
  int high_water_mark = 0;
  int frequency_events = 0;
  bool operator==(const CacheIdentity&) const = default;
};

class PlotCache {
 public:
  // The file service outlives the cache. Nothing is opened yet.
  PlotCache(CacheFile& file, std::filesystem::path program_directory);
  // Closes the cache when it is still open (the window is written back).
  ~PlotCache();
  PlotCache(const PlotCache&) = delete;
  PlotCache& operator=(const PlotCache&) = delete;

  // Reserves the window, opens CACHE.DAT (created when missing) and reads its first 1501
  // records into the window: start 0, high-water mark 0, not dirty, ahead placement.
  void open();
  // Writes a dirty window back (all 1501 records at start x 42), closes CACHE.DAT and
  // releases the window. Nothing happens when the cache is not open.
  void close();
  bool is_open() const { return open_; }

  // Record r, from the window (moved to r first when r lies outside it). Opens the cache
  // when it is not open. A negative r gives zero bytes.
  PlotRecordBytes get(int r);
  // Stores record r: inside the window it goes there (and the window becomes dirty), outside
  // it straight into the file. Opens the cache when it is not open. High-water mark =
  // max(high-water mark, r + 1). A negative r is ignored.
  void put(int r, const PlotRecordBytes& record);

  void set_placement(CachePlacement placement) { placement_ = placement; }
  CachePlacement placement() const { return placement_; }
  int high_water_mark() const { return high_water_mark_; }
  int window_start() const { return start_; }
  bool dirty() const { return dirty_; }

  // True only when CACHE.ID and CACHE.DAT both exist, CACHE.ID's first field (outer blanks
  // removed) equals the location name (outer blanks removed) and its second is the item;
  // the high-water mark (kept, between 0 and 32000) and the frequency events are then taken
  // from it.
  std::optional<CacheIdentity> check_identity(std::string_view location_name, int item);
  // Writes CACHE.ID anew: the name, the item, the high-water mark and the frequency events,
  // after the records of a dirty window have been written to CACHE.DAT (no identity is
  // written when they cannot be).
  Status write_identity(std::string_view location_name, int item, int frequency_events);
  // Removes CACHE.ID, so that data being rebuilt are never taken for the old ones.
  void forget_identity();

  std::filesystem::path data_path() const { return directory_ / kPlotCacheDataName; }
  std::filesystem::path identity_path() const { return directory_ / kPlotCacheIdName; }

 private:
  bool in_window(int r) const { return r >= start_ && r < start_ + kCacheWindowRecords; }
  void move_window(int r);
  // Writes the used part of a dirty window back to the file; false when that fails.
  bool write_back();
  static std::uint32_t position_of(int r) {
    return static_cast<std::uint32_t>(r) * kPlotRecordSize;
  }
  std::string file_name() const;

  CacheFile& file_;
  std::filesystem::path directory_;
  std::vector<std::uint8_t> window_;
  bool open_ = false;
  bool dirty_ = false;
  int start_ = 0;
  int high_water_mark_ = 0;
  CachePlacement placement_ = CachePlacement::Ahead;
};

// The fields of a CACHE.ID text as comma- or line-separated input: each field has its outer
// blanks removed; a field starting with a quote runs to the closing quote.
std::vector<std::string> identity_fields(std::string_view text);

}  // namespace qvr::database
