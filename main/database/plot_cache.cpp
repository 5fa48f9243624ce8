/*
 * Serves fixed-size records of a file through a movable window in memory, and keeps a small text
 * file that says what the records belong to. A read outside the window moves it; a write outside
 * goes straight to the file and leaves the window in place. Changed window records reach the file
 * when the window moves, when the identity is written or at close. The high-water mark, one past
 * the highest record stored, limits what a move or an identity write sends back.
 */
#include "main/database/plot_cache.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/basic_text.h"
#include "main/database/file_store.h"

namespace qvr::database {

namespace {

namespace fs = std::filesystem;

// The longest file name the file service takes.
constexpr std::size_t kLongestServiceName = 80;
constexpr int kMostPlotRecords = 32000;

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // Empty or all-blank text ends here; substr would throw if given npos as its start.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The file system decides, so two spellings of one directory match. A failed lookup counts as
// different, and file_name then goes on to try paths.
bool same_directory(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

int whole_number(const std::string& field, int low, int high) {
  const double value = basic_val(field);
  if (!std::isfinite(value)) return low;
  // Clamping is done while the value is still a double, because casting one outside the int range
  // is undefined. With the range 0 to 32000, 999999 becomes 32000 and -5 becomes 0.
  return static_cast<int>(
      std::clamp(std::trunc(value), static_cast<double>(low), static_cast<double>(high)));
}

}  // namespace

std::vector<std::string> identity_fields(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::string field;
    if (i < text.size() && text[i] == '"') {
      // Quoted text is kept as it stands, with its commas, line ends and blanks. Without a closing
      // quote the field takes the rest of the text.
      const std::size_t close = text.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      field = std::string(text.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? text.size() : close + 1;
      // What follows a closing quote up to the separator is dropped.
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') ++i;
    } else {
      const std::size_t end = text.find_first_of(",\r\n", i);
      field = trimmed(text.substr(i, (end == std::string_view::npos ? text.size() : end) - i));
      i = end == std::string_view::npos ? text.size() : end;
    }
    fields.push_back(std::move(field));
    if (i >= text.size()) break;
    // One separator: a comma, or a line end (CR LF counts once).
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    // A separator at the very end adds no empty field, because the outer loop then stops: "2" plus
    // CR LF is one field, while "A,,B" gives three.
    ++i;
  }
  return fields;
}

PlotCache::PlotCache(CacheFile& file, fs::path program_directory)
    : file_(file), directory_(std::move(program_directory)) {}

PlotCache::~PlotCache() { close(); }

std::string PlotCache::file_name() const {
  // The service takes names of at most 80 characters: in the current directory the bare
  // name, elsewhere the full path, or the path relative to the current directory when that
  // is the shorter way to fit.
  std::error_code error;
  if (same_directory(directory_, fs::current_path(error))) return std::string(kPlotCacheDataName);
  const std::string full = fs::absolute(data_path(), error).string();
  if (full.size() <= kLongestServiceName) return full;
  const std::string relative = fs::relative(data_path(), error).string();
  // An empty relative path means none could be formed; the full path is then the fallback.
  return !relative.empty() && relative.size() <= kLongestServiceName ? relative : full;
}

void PlotCache::open() {
  if (open_) return;
  // The window gets its full size first, because the read below asks for as many bytes as the
  // window holds.
  window_.assign(kCacheWindowBytes, 0);
  start_ = 0;
  high_water_mark_ = 0;
  dirty_ = false;
  file_.open(file_name());
  file_.read(0, window_);
  // Opening resets the placement and the high-water mark, so values set by set_placement or
  // check_identity beforehand do not survive it, even when get or put does the opening.
  placement_ = CachePlacement::Ahead;
  open_ = true;
}

void PlotCache::close() {
  if (!open_) return;
  if (dirty_) file_.write(position_of(start_), window_);
  dirty_ = false;
  file_.close();
  window_.clear();
  window_.shrink_to_fit();
  open_ = false;
}

bool PlotCache::write_back() {
  if (!dirty_) return true;
  dirty_ = false;
  // put raises the mark past each record it stores, so the window's tail beyond the mark need not
  // be written. With start 1990 and mark 2002, 12 records (504 bytes) go out.
  const int used = std::min(high_water_mark_ - start_, kCacheWindowRecords);
  if (used <= 0) return true;
  return file_.write(position_of(start_), std::span<const std::uint8_t>(window_).first(
                                              static_cast<std::size_t>(used) * kPlotRecordSize));
}

void PlotCache::move_window(int r) {
  // This must come before start_ changes, since the old start gives the file position of the
  // records being written.
  write_back();
  const int lead = placement_ == CachePlacement::Centred ? kCentredLead : kAheadLead;
  // For record 3600 the window starts at 2850 when centred and at 3590 when ahead. Near the
  // beginning it stops at 0, as for record 400 when centred.
  start_ = std::max(r - lead, 0);
  file_.read(position_of(start_), window_);
}

PlotRecordBytes PlotCache::get(int r) {
  PlotRecordBytes record{};
  if (r < 0) return record;
  if (!open_) open();
  if (!in_window(r)) move_window(r);
  // The offset counts from the window start: record 3600 in a window starting at 3590 lies at byte
  // 420.
  const auto at = window_.begin() + static_cast<std::ptrdiff_t>(
                                        static_cast<std::size_t>(r - start_) * kPlotRecordSize);
  std::copy(at, at + static_cast<std::ptrdiff_t>(kPlotRecordSize), record.begin());
  return record;
}

void PlotCache::put(int r, const PlotRecordBytes& record) {
  if (r < 0) return;
  if (!open_) open();
  high_water_mark_ = std::max(high_water_mark_, r + 1);
  if (in_window(r)) {
    std::copy(record.begin(), record.end(),
              window_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r - start_) *
                                                            kPlotRecordSize));
    dirty_ = true;
  } else {
    // The window holds no copy of this record, so nothing in memory goes stale, and a later get
    // reads it from the file by moving the window.
    file_.write(position_of(r), record);
  }
}

std::optional<CacheIdentity> PlotCache::check_identity(std::string_view location_name, int item) {
  std::error_code error;
  if (!fs::is_regular_file(identity_path(), error) || !fs::is_regular_file(data_path(), error)) {
    return std::nullopt;
  }
  std::ifstream in(identity_path(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<std::string> fields = identity_fields(text.str());
  if (fields.size() < 2 || fields[0] != trimmed(location_name)) return std::nullopt;
  // The item is compared without truncation, so a fractional value does not pass for a whole item.
  if (basic_val(fields[1]) != static_cast<double>(item)) return std::nullopt;
  CacheIdentity identity;
  // The two counts may be missing, and then stay 0; only the name and item are required.
  if (fields.size() > 2) identity.high_water_mark = whole_number(fields[2], 0, kMostPlotRecords);
  if (fields.size() > 3) identity.frequency_events = whole_number(fields[3], 0, kMostPlotRecords);
  high_water_mark_ = identity.high_water_mark;
  return identity;
}

Status PlotCache::write_identity(std::string_view location_name, int item, int frequency_events) {
  // CACHE.ID vouches for CACHE.DAT: the records still in the window go to the file first, so
  // that the identity never names data the file does not hold.
  if (open_ && !write_back()) return make_error("Cannot write " + data_path().string());
  // The field order must match what check_identity reads. close keeps the high-water mark, so the
  // identity can also be written after closing, but not after reopening, which sets the mark to 0.
  const std::string text = std::string(location_name) + "\r\n" + std::to_string(item) + "\r\n" +
                           std::to_string(high_water_mark_) + "\r\n" +
                           std::to_string(frequency_events) + "\r\n";
  return write_file_atomic(identity_path(),
                           std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PlotCache::forget_identity() { remove_file_if_exists(identity_path()); }

}  // namespace qvr::database
