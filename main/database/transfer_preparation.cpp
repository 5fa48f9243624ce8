#include "main/database/transfer_preparation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "main/database/conversion.h"
#include "platform/native_file.h"

namespace qvr::database {

namespace {
constexpr std::uintmax_t kBlock = 4096;
}  // namespace

SpaceEstimate estimate_transfer_space(const LocationPaths& paths, int event_count,
                                      std::uintmax_t data_bytes) {
  SpaceEstimate estimate;
  estimate.graph_bytes = ((data_bytes + 256) / kBlock + 1) * kBlock;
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

TransferFileWriter::~TransferFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Status TransferFileWriter::write_at(std::uintmax_t offset, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return make_error("The transfer file is closed.");
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  std::uint64_t at = offset;
  while (left > 0) {
    const long long written = platform::write_descriptor_at(fd_, data, left, at);
    if (written < 0) {
      if (errno == EINTR) continue;
      return make_error("Cannot write " + path_.string() + ": " + std::strerror(errno));
    }
    data += written;
    left -= static_cast<std::size_t>(written);
    at += static_cast<std::uint64_t>(written);
  }
  end_ = std::max<std::uintmax_t>(end_, offset + bytes.size());
  return Status::success();
}

Status TransferFileWriter::append(std::span<const std::uint8_t> bytes) {
  return write_at(end_, bytes);
}

Status TransferFileWriter::close() {
  if (fd_ < 0) return Status::success();
  const int fd = fd_;
  fd_ = -1;
  const bool synced = platform::sync_descriptor(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed)
    return make_error("Cannot write " + path_.string() + ": " + std::strerror(errno));
  return Status::success();
}

void TransferFileWriter::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  platform::remove_file(path_);
}

Result<std::unique_ptr<TransferFileWriter>> prepare_transfer_file(
    const LocationPaths& paths, const analyzer::TransferHeader& header, int event_count,
    std::uintmax_t data_bytes, const FreeSpaceProbe& free_space) {
  return prepare_transfer_file_at(paths, paths.transfer_file(), header, event_count, data_bytes,
                                  free_space);
}

Result<std::unique_ptr<TransferFileWriter>> prepare_transfer_file_at(
    const LocationPaths& paths, const std::filesystem::path& path,
    const analyzer::TransferHeader& header, int event_count, std::uintmax_t data_bytes,
    const FreeSpaceProbe& free_space) {
  const SpaceEstimate estimate = estimate_transfer_space(paths, event_count, data_bytes);
  const std::optional<std::uintmax_t> free = free_space
                                                 ? free_space(paths.program_directory())
                                                 : system_free_bytes(paths.program_directory());
  if (!free || estimate.total() > *free) return make_error(kNotEnoughDiskSpace);

  const int fd = platform::open_descriptor(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return make_error("Cannot create " + path.string() + ": " + std::strerror(errno));
  std::unique_ptr<TransferFileWriter> writer(new TransferFileWriter(fd, path));
  const auto bytes = analyzer::build_transfer_header(header);
  if (Status written = writer->append(bytes); !written) {
    writer->discard();
    return make_error(written.error());
  }
  return writer;
}

}  // namespace qvr::database
