/*
 * Plays the analyzer's side of the serial protocol as a state machine fed one byte at a time. Each
 * byte goes to a running send, else to a running receive, else to a command still collecting
 * arguments, and otherwise starts a new command. Commands read and change one profile, so a clock,
 * site text or setups block that was set shows up in later answers. Faults are applied while an
 * answer is made and leave the profile itself correct. The profile can be filled from a scenario,
 * whose data area becomes the event memory and whose setups are rewritten in the remote layout.
 */
#include "tools/qvrsim/remote_analyzer.h"

#include <algorithm>

#include "common/byte_order.h"
#include "tools/qvrsim/image_builder.h"

namespace qvr::qvrsim {

namespace {

constexpr std::size_t kSiteIdWidth = 42;
// The data area starts at 00500100h and its head takes 1280 (500h) bytes, so this is where the
// first record goes.
constexpr std::uint32_t kFirstEventAddress = 0x500600;
constexpr std::size_t kSetupsBytes = 1280;
// Serves both as the first byte of the identify reply and as the command byte that opens its echo.
constexpr std::uint8_t kIdentifyCode = 0xE3;
constexpr std::size_t kEchoBytes = 11;

// A 431, like any unit type not tested here, sets no type bit. The default profile gives 0x40.
std::uint8_t unit_flags(const RemoteProfile& p) {
  std::uint8_t flags = 0;
  if (p.auto_transfer_once) flags |= 0x01;
  if (p.unit_type == "432") flags |= 0x10;
  if (p.unit_type == "433") flags |= 0x40;
  if (p.needs_transfer_preparation) flags |= 0x80;
  return flags;
}

// Time comes first, then day, four bytes each; the last three bytes stay zero.
std::vector<std::uint8_t> moment_reply(std::int32_t time, std::int32_t day) {
  std::vector<std::uint8_t> reply(11, 0);
  put_be32(reply, 0, static_cast<std::uint32_t>(time));
  put_be32(reply, 4, static_cast<std::uint32_t>(day));
  return reply;
}

// Reads up to four hexadecimal digits, so the result fits 16 bits: "E300" gives 0xE300, and a
// shorter "E3" gives 0x00E3. Other characters, small letters included, count as digit 0.
std::uint16_t version_word(const std::string& text) {
  std::uint16_t value = 0;
  for (const char c : text.substr(0, 4)) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

// Cuts data into full blocks, the last one padded with zeros: 1300 bytes give eleven blocks, the
// last holding 20 bytes of data. Empty data gives no blocks.
std::vector<std::vector<std::uint8_t>> split_blocks(const std::vector<std::uint8_t>& data) {
  std::vector<std::vector<std::uint8_t>> blocks;
  for (std::size_t at = 0; at < data.size(); at += kXmodemBlockBytes) {
    std::vector<std::uint8_t> block(kXmodemBlockBytes, 0);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at),
                std::min(kXmodemBlockBytes, data.size() - at), block.begin());
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace

std::vector<std::uint8_t> RemoteProfile::default_setups() {
  std::vector<std::uint8_t> setups(kSetupsBytes, 0);
  put_be32(setups, 4, static_cast<std::uint32_t>(kSetupsBytes / kXmodemBlockBytes));
  return setups;
}

// Lays out ten blocks: the first with just the block count, then the sensor mask at 128, the
// sensor entries at 132, the setups at 228 and zeros from 1252. The writer appends, so the offsets
// noted at the lines hold only while the order and sizes of the writes stay as they are.
std::vector<std::uint8_t> setups_block_from_scenario(const Scenario& scenario) {
  // Defaults for values left at 0: frequency deviation 0.5 Hz, impulse and wave thresholds
  // at their smallest allowed raw values, high limits and sensitivities likewise.
  constexpr std::uint16_t kDeviation = 5, kImpulse = 240, kWave = 20, kHigh = 10, kSense = 10;
  ByteWriter w;
  w.zeros(4);
  w.be32(static_cast<std::uint32_t>(kSetupsBytes / kXmodemBlockBytes));  // 4: block count
  w.zeros(kXmodemBlockBytes - w.size());
  std::uint16_t sensors_on = 0;
  for (std::size_t n = 0; n < scenario.sensors.size(); ++n) {
    // A sensor counts as on when it has units; the first sensor is bit 0.
    if (!scenario.sensors[n].units.empty())
      sensors_on = static_cast<std::uint16_t>(sensors_on | (1u << n));
  }
  w.be16(sensors_on);                                                                   // 128
  w.zeros(2);                                                                           // 130
  for (const ScenarioSensor& sensor : scenario.sensors) write_sensor_entry(w, sensor);  // 132
  // Taken by value because the defaults are filled into the copy, leaving the caller's scenario as
  // it was.
  for (ScenarioSetup setup : scenario.setups) {                                         // 228
    // A word given in the scenario is sent unchanged; otherwise it is built from the range codes.
    if (!setup.word0) {
      // The remote's channel bytes: the code, bit 7 unless OFF, bit 5 for the ampere
      // ranges, bit 4 for VL.
      std::uint32_t word = 0;
      // Channel A ends up in the highest byte. Ranges A 4, B 5, C not recorded (6) and D 1 give
      // 84h, 95h, 06h and A1h, so the word is 849506A1h.
      for (int ch = 0; ch < kChannels; ++ch) {
        const int code = setup.ranges[ch] & 0x07;
        unsigned byte = static_cast<unsigned>(code);
        if (code != kNotRecordedRange) byte |= 0x80;
        if (code <= 3) byte |= 0x20;
        if (code == 5) byte |= 0x10;
        word |= static_cast<std::uint32_t>(byte) << (8 * (3 - ch));
      }
      setup.word0 = word;
    }
    // Zero is taken as not given, so a scenario cannot ask for a zero in these fields.
    auto at_least = [](std::uint16_t& value, std::uint16_t fallback) {
      if (value == 0) value = fallback;
    };
    // Index i of this array is the word at offset 4 + 2 * i of the setup block: the deviation is
    // at 4, the impulse thresholds at 8 to 14 and the wave thresholds at 16 to 22. The word at 6
    // and the low limits may stay 0.
    at_least(setup.words_4_to_22[0], kDeviation);
    for (int ch = 0; ch < kChannels; ++ch) {
      at_least(setup.words_4_to_22[2 + ch], kImpulse);
      at_least(setup.words_4_to_22[6 + ch], kWave);
      if (setup.high_counts[ch] == 0) setup.high_counts[ch] = kHigh;
      if (setup.sensitivity_counts[ch] == 0) setup.sensitivity_counts[ch] = kSense;
    }
    write_setup_block(w, setup);
  }
  // Fills the last 28 bytes, so that the size agrees with the block count written at offset 4.
  w.zeros(kSetupsBytes - w.size());  // 1252
  return w.take();
}

Result<RemoteProfile> profile_from_scenario(const Scenario& scenario) {
  Result<DataAreaImage> image = build_data_area(scenario);
  if (!image) return Error{image.error()};
  RemoteProfile profile;
  profile.memory = std::move(image->bytes);
  // The view must be made after the move, over the buffer the profile now owns.
  const ByteView area(profile.memory);
  // Read back from the image so that the status record and the transferred memory report the same
  // count.
  profile.event_count = area.be16(1136);
  profile.site_id = scenario.site;
  profile.version_p = version_word(scenario.first_version);
  profile.version_q = version_word(scenario.second_version);
  profile.setups = setups_block_from_scenario(scenario);
  return profile;
}

RemoteAnalyzer::RemoteAnalyzer(RemoteProfile profile, RemoteFaults faults)
    : profile_(std::move(profile)), faults_(faults) {
  // Pads a short site text and cuts a long one. status_record copies exactly 42 characters, so the
  // length has to hold from here on.
  profile_.site_id.resize(kSiteIdWidth, ' ');
}

std::vector<std::uint8_t> RemoteAnalyzer::identify_reply() const {
  return {kIdentifyCode,
          0x00,
          profile_.version_major,
          profile_.version_minor,
          unit_flags(profile_),
          0x00,
          0x00,
          0x00,
          0x00,
          0x00,
          0x00};
}

std::vector<std::uint8_t> RemoteAnalyzer::status_record() const {
  std::vector<std::uint8_t> record(54, 0);
  record[0] = profile_.monitoring ? 0x00 : 0x80;
  // Setups are numbered from 1 in the profile and from 0 on the line.
  record[1] = static_cast<std::uint8_t>(profile_.active_setup - 1);
  record[2] = profile_.channels;
  // An empty memory therefore reports 1.
  put_be16(record, 3, static_cast<std::uint16_t>(profile_.event_count + 1));
  // The address after the last event: the data area's end address, or the first event's
  // address for an empty memory.
  const ByteView area(profile_.memory);
  // A profile made without a scenario has no memory bytes, so the end address is read only when it
  // is there.
  const std::uint32_t end = area.has(1132, 4) ? area.be32(1132) : kFirstEventAddress;
  put_be32(record, 5, profile_.event_count > 0 ? end : kFirstEventAddress);
  // The text fills bytes 9 to 50; the last three bytes stay zero.
  std::copy_n(profile_.site_id.begin(), kSiteIdWidth, record.begin() + 9);
  return record;
}

void RemoteAnalyzer::start_sending(const std::vector<std::uint8_t>& data, bool with_info_blocks) {
  std::vector<std::vector<std::uint8_t>> blocks = split_blocks(data);
  if (with_info_blocks) {
    std::vector<std::uint8_t> info(kXmodemBlockBytes, 0);
    // The count includes the three blocks added below, so it is taken before they are inserted: a
    // bare head of 1280 bytes is ten blocks and is announced as 13.
    put_be32(info, 4, static_cast<std::uint32_t>(blocks.size() + 3));
    put_be16(info, 24, static_cast<std::uint16_t>(profile_.event_count));
    put_be16(info, 28, profile_.version_p);
    put_be16(info, 30, profile_.version_q);
    // Each insert goes to the front, so the zero blocks go in first for the info block to end up
    // ahead of them.
    blocks.insert(blocks.begin(), 2, std::vector<std::uint8_t>(kXmodemBlockBytes, 0));
    blocks.insert(blocks.begin(), std::move(info));
  }
  // The blocks are copies, so a later change to the profile does not alter a transfer under way.
  sender_.emplace(std::move(blocks));
}

std::vector<TimedReply> RemoteAnalyzer::receive(std::span<const std::uint8_t> bytes) {
  std::vector<TimedReply> out;
  // The state is looked at again for each byte, because one call may carry the end of one exchange
  // and the start of the next. A command and its arguments may also be spread over several calls.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t byte = bytes[i];
    if (sender_) {
      // The sender answers an ACK with the next block at once: a transfer runs at the
      // line's rate.
      std::vector<std::uint8_t> answer = sender_->receive(byte);
      if (!answer.empty()) out.push_back({std::move(answer), 0.0});
      // Dropping the sender returns the following bytes to command handling; its last answer has
      // already been queued.
      if (sender_->done() || sender_->cancelled()) sender_.reset();
      continue;
    }
    if (receiver_) {
      std::vector<std::uint8_t> answer = receiver_->receive(bytes.subspan(i));
      if (!answer.empty()) out.push_back({std::move(answer)});
      // The setups are replaced once the transfer is complete, so a cancelled one leaves the old
      // block in force. The data must be copied before the receiver is dropped below.
      if (receiver_->done()) {
        received_setups_ = receiver_->data();
        profile_.setups = received_setups_;
      }
      if (receiver_->done() || receiver_->cancelled()) receiver_.reset();
      break;  // the receiver took the rest
    }
    if (arguments_wanted_ > 0) {
      arguments_.push_back(byte);
      if (--arguments_wanted_ == 0) finish_command(out);
      continue;
    }
    command(byte, out);
  }
  return out;
}

void RemoteAnalyzer::expect_arguments(std::uint8_t command_byte, std::size_t count) {
  argument_command_ = command_byte;
  arguments_.clear();
  arguments_wanted_ = count;
}

void RemoteAnalyzer::finish_command(std::vector<TimedReply>& out) {
  const ByteView args(arguments_);
  switch (argument_command_) {
    case 0xD6:
      // The argument counts from 0: 04h activates setup 5, and anything above 0Fh ends at 16.
      profile_.active_setup = std::clamp(arguments_[0] + 1, 1, 16);
      break;
    case 0xD8:
      // Time is kept to 24 bits, enough for the 8640000 hundredths of a day, and day to 16 bits.
      profile_.clock_time = static_cast<std::int32_t>(args.be32(0) & 0xFFFFFF);
      profile_.clock_day = static_cast<std::int32_t>(args.be32(4) & 0xFFFF);
      // The echo is built from the stored values, so it shows the masking. The fault shifts the
      // day in the echo alone.
      out.push_back({moment_reply(profile_.clock_time,
                                  profile_.clock_day + (faults_.wrong_clock_echo ? 1 : 0))});
      break;
    case 0xD9:
      profile_.site_id.assign(arguments_.begin(), arguments_.end());
      out.push_back({{'O', 'K', '\r'}});
      break;
    default:  // the transfer acknowledgement needs no answer
      break;
  }
  argument_command_ = 0;
}

void RemoteAnalyzer::command(std::uint8_t byte, std::vector<TimedReply>& out) {
  // Logged before it is handled, so commands that get no answer or are unknown appear as well.
  commands_.push_back(byte);
  switch (byte) {
    case 0x18:
      break;
    case ':':
      out.push_back({{'?'}});
      break;
    case 0xD3:
      // Silent faults are used up before wrong ones: with one of each, the first identify gets
      // nothing, the second a wrong reply and the third a good one.
      if (faults_.silent_identifies > 0) {
        --faults_.silent_identifies;
      } else if (faults_.wrong_identifies > 0) {
        --faults_.wrong_identifies;
        std::vector<std::uint8_t> reply = identify_reply();
        reply[1] = 0x01;
        out.push_back({reply});
      } else {
        out.push_back({identify_reply()});
      }
      break;
    case kIdentifyCode:
      // The transfer acknowledgement: the identify reply echoed back.
      expect_arguments(byte, kEchoBytes - 1);
      break;
    case 'S':
      if (faults_.silent_statuses > 0) {
        --faults_.silent_statuses;
      } else {
        std::vector<std::uint8_t> record = status_record();
        record.resize(record.size() + static_cast<std::size_t>(faults_.extra_status_bytes), 0);
        out.push_back({record});
      }
      break;
    case 0xDC:
      out.push_back({moment_reply(profile_.last_auto_time, profile_.last_auto_day)});
      break;
    case 0xDB:
      profile_.auto_transfer_once = false;
      break;
    case 0xDA:
      profile_.auto_transfer_once = true;
      break;
    case 'R':
      // The count in the profile feeds the status record, while the head of the memory is what a
      // transfer sends, so both are reset together. Cutting the memory to 1280 bytes drops the
      // records and keeps the head with its setups.
      profile_.event_count = 0;
      if (profile_.memory.size() >= 1140) {
        put_be32(profile_.memory, 1132, kFirstEventAddress);
        put_be16(profile_.memory, 1136, 0);
        profile_.memory.resize(1280);
      }
      out.push_back({{'O', 'K', '\r'}});
      break;
    case 0x09:
      out.push_back({{'O', 'K', '\r'}});
      break;
    case 0xD4:
      // The answer is queued before the sender exists; from the next byte on, input goes to the
      // sender, not to command handling.
      out.push_back({{'O', 'K', '\r'}});
      start_sending(profile_.memory, true);
      break;
    case 0xD5:
      // Both conditions must hold, otherwise the refusal byte goes out and no transfer starts.
      if (profile_.unit_type == "432" && profile_.disk_data) {
        out.push_back({{0xD6}});
        start_sending(*profile_.disk_data, true);
      } else {
        out.push_back({{0x15}});
      }
      break;
    case 'H':
      // Sent without info blocks, because the setups carry their own block count at offset 4.
      start_sending(profile_.setups, false);
      break;
    case 'E':
      receiver_.emplace();
      // In XMODEM the receiving side speaks first, so the start byte goes out unasked, after a
      // longer pause than an ordinary reply.
      out.push_back({XmodemReceiver::start(), 0.5});
      break;
    case 0xD6:
      expect_arguments(byte, 1);
      break;
    case 0xD7:
      out.push_back({moment_reply(profile_.clock_time, profile_.clock_day)});
      break;
    case 0xD8:
      expect_arguments(byte, 8);
      break;
    case 0xD9:
      expect_arguments(byte, kSiteIdWidth);
      break;
    case 'X':
      // Sets a flag for the caller to act on; the analyzer itself goes on answering bytes.
      hung_up_ = true;
      break;
    default:
      break;
  }
}

}  // namespace qvr::qvrsim
