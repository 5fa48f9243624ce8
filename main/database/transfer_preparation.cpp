/*
 * Estimates the room a transfer will need, compares it with the free bytes of the program
 * directory's drive, and after that creates the work file and writes the header into it. The
 * caller gets an open writer whose next append lands behind the header.
 */
#include "main/database/transfer_preparation.h"

#include <system_error>

#include "main/database/conversion.h"

namespace qvr::database {

namespace {
constexpr std::uintmax_t kBlock = 4096;
}  // namespace

SpaceEstimate estimate_transfer_space(const LocationPaths& paths, int event_count,
                                      std::uintmax_t data_bytes) {
  SpaceEstimate estimate;
  // The + 1 comes after the cut to whole blocks, so an exact fit still gets another block: 3840
  // data bytes plus the header make 4096 and count as 8192.
  estimate.graph_bytes = ((data_bytes + 256) / kBlock + 1) * kBlock;
  // A negative count becomes 0 here, as the unsigned type would turn it into a huge one.
  const std::uintmax_t events = event_count > 0 ? static_cast<std::uintmax_t>(event_count) : 0;
  estimate.index_bytes = ((2 * events + 2) / kBlock + 1) * kBlock;
  std::error_code error;
  if (!std::filesystem::is_directory(paths.database_directory(), error)) {
    estimate.directory_bytes = 8192;
  } else if (!std::filesystem::exists(paths.list_file(), error)) {
    estimate.directory_bytes = 4096;
  }
  return estimate;
}

Result<std::unique_ptr<TransferFileWriter>> prepare_transfer_file(
    const LocationPaths& paths, const analyzer::TransferHeader& header, int event_count,
    std::uintmax_t data_bytes, const FreeSpaceProbe& free_space) {
  const SpaceEstimate estimate = estimate_transfer_space(paths, event_count, data_bytes);
  const std::optional<std::uintmax_t> free = free_space
                                                 ? free_space(paths.program_directory())
                                                 : system_free_bytes(paths.program_directory());
  // An unknown free space is refused like a full drive.
  if (!free || estimate.total() > *free) return make_error(kNotEnoughDiskSpace);

  Result<platform::ReplacementFile> file = platform::ReplacementFile::create(paths.transfer_file());
  if (!file) return make_error(file.error());
  auto writer = std::make_unique<TransferFileWriter>(std::move(*file));
  const auto bytes = analyzer::build_transfer_header(header);
  // On failure the writer goes out of scope here and its work file is discarded.
  if (Status written = writer->append(bytes); !written) return make_error(written.error());
  return writer;
}

}  // namespace qvr::database
