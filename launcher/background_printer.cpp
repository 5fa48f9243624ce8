/*
 * Feeds queued picture files to the printer a step at a time. poll() first drains output_, and
 * only with nothing waiting does it open the file at the head of the queue, refill input_ or
 * decode a run from it. The band printer answers runs by calling back into send(), so decoded data
 * return here as printer bytes. The head of the queue names the job's file until the job ends, and
 * read_block() relies on that to delete it.
 */
#include "launcher/background_printer.h"

#include <cstdio>

namespace qvr::launcher {

BackgroundPrinter::BackgroundPrinter(platform::PrinterPort& port, BandPrinter& band_printer)
    : port_(port), band_printer_(band_printer) {}

bool BackgroundPrinter::queue_file(std::string name) {
  if (name.empty() || queue_.size() >= kPrintQueueCapacity) return false;
  queue_.push_back(std::move(name));
  return true;
}

void BackgroundPrinter::clear_queue() {
  // A picture cut off here still ends its print job, so that the next one is a job of its own.
  if (!new_job_) picture_end_pending_ = true;
  queue_.clear();
  // This sets new_job_ again, so the test above has to come first.
  reset_job();
  end_job_when_sent();
}

PrintState BackgroundPrinter::state() const {
  if (waiting_output_bytes() > 0) return PrintState::OutputWaiting;
  if (!queue_.empty()) return PrintState::QueueNotEmpty;
  return PrintState::Idle;
}

void BackgroundPrinter::send(std::uint8_t byte) {
  // With older bytes still waiting, a direct send would overtake them and break up the control
  // sequences.
  if (waiting_output_bytes() == 0 && platform::printer_ready(port_.status()) &&
      !platform::printer_send_failed(port_.send_byte(byte))) {
    return;
  }
  output_.push_back(byte);
}

void BackgroundPrinter::drain_output() {
  while (output_index_ < output_.size() && platform::printer_ready(port_.status())) {
    // A refused byte leaves output_index_ where it is, so the next poll offers the same byte
    // again.
    if (platform::printer_send_failed(port_.send_byte(output_[output_index_]))) break;
    ++output_index_;
  }
  if (output_index_ == output_.size()) {
    output_.clear();
    output_index_ = 0;
    end_job_when_sent();
  }
}

void BackgroundPrinter::end_job_when_sent() {
  if (!picture_end_pending_ || waiting_output_bytes() > 0) return;
  picture_end_pending_ = false;
  port_.end_job();
}

void BackgroundPrinter::poll() {
  if (waiting_output_bytes() > 0) {
    drain_output();
    return;
  }
  // held_ counts only between jobs; a picture already started runs on to its end.
  if (queue_.empty() || (new_job_ && held_)) return;
  if (new_job_ && !start_job()) return;
  if (input_index_ >= input_count_) {
    // Tested only once the block is used up, because read_block() sets the flag while the last
    // bytes are still undecoded.
    if (end_of_file_) {
      finish_job();
      return;
    }
    read_block();
  }
  take_run();
}

bool BackgroundPrinter::start_job() {
  reset_job();
  std::FILE* file = std::fopen(queue_.front().c_str(), "rb");
  if (file == nullptr) {
    // A queued file that has gone cannot be printed: drop it, so the queue moves on.
    queue_.pop_front();
    return false;
  }
  job_file_.reset(file);
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    job_file_size_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  }
  new_job_ = false;
  read_block();
  band_printer_.start_picture(*this);
  return true;
}

void BackgroundPrinter::read_block() {
  input_count_ = 0;
  input_index_ = 0;
  // A file of 300 bytes is read from 128 in blocks of 80, 80 and 12; one of 128 bytes or fewer
  // yields no data and ends at once.
  if (job_file_ && read_position_ < job_file_size_ &&
      std::fseek(job_file_.get(), static_cast<long>(read_position_), SEEK_SET) == 0) {
    input_count_ = std::fread(input_.data(), 1, input_.size(), job_file_.get());
    read_position_ += static_cast<std::uint32_t>(input_count_);
  }
  // The last bytes are in: the picture file has served its purpose.
  if (input_count_ == 0 || read_position_ >= job_file_size_) {
    job_file_.reset();
    std::remove(queue_.front().c_str());
    end_of_file_ = true;
  }
}

void BackgroundPrinter::take_run() {
  if (input_index_ >= input_count_) return;
  const std::uint8_t byte = input_[input_index_++];
  if (pending_count_ > 0) {
    band_printer_.add_run(byte, pending_count_, *this);
    pending_count_ = 0;
    return;
  }
  if (byte <= 0xC0) {
    band_printer_.add_run(byte, 1, *this);
    return;
  }
  // The low six bits are the count: C5h repeats the next byte 5 times. C0h was taken as data
  // above, so a count is at least 1 and a pending_count_ of 0 can mean none.
  const int count = byte & 0x3F;
  if (input_index_ < input_count_) {
    band_printer_.add_run(input_[input_index_++], count, *this);
  } else {
    pending_count_ = count;  // the data byte comes with the next block
  }
}

void BackgroundPrinter::finish_job() {
  // A count byte at the very end of a damaged file has no data byte: it is dropped.
  pending_count_ = 0;
  band_printer_.finish_picture(*this);
  if (!queue_.empty()) queue_.pop_front();
  reset_job();
  picture_end_pending_ = true;
  end_job_when_sent();
}

void BackgroundPrinter::abandon_picture() {
  if (new_job_) return;
  // Read before reset_job() clears the flag; at end of file read_block() has already deleted the
  // file.
  const bool file_left = !end_of_file_;
  band_printer_.abandon_picture(*this);
  job_file_.reset();
  if (file_left) std::remove(queue_.front().c_str());
  queue_.pop_front();
  reset_job();
  picture_end_pending_ = true;
  end_job_when_sent();
}

// Leaves output_ and picture_end_pending_ alone, so bytes of the previous picture still go out and
// its job is still ended.
void BackgroundPrinter::reset_job() {
  job_file_.reset();
  job_file_size_ = 0;
  read_position_ = kPictureDataStart;
  input_count_ = 0;
  input_index_ = 0;
  new_job_ = true;
  end_of_file_ = false;
  pending_count_ = 0;
}

}  // namespace qvr::launcher
