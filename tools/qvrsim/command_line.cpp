/*
 * Parses the arguments, then takes one scenario from text to finished files in a single pass. The
 * scenario is parsed and built into a data area in memory, the requested damage is applied to that
 * buffer, and both the transfer file and the disk image are made from the result. The undamaged
 * size is kept apart, because the disk's cylinder count depends on it. Serving branches off before
 * any of this. Each failure prints a message and returns at once, so a transfer file already
 * written stays when the disk step fails.
 */
#include "tools/qvrsim/command_line.h"

#include <charconv>
#include <fstream>
#include <ostream>
#include <sstream>

#include "common/analyzer/transfer_file.h"
#include "tools/qvrsim/disk_image.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/remote_serve.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {

namespace {

constexpr const char* kUsage =
    "usage: qvrsim SCENARIO.json [--transfer FILE] [--disk IMAGE [--format 9|18] [--imd]]\n"
    "              [--bad-link RECORD[:ADDRESS]] [--truncate BYTES]\n"
    "  --transfer FILE   write the transfer file (256-byte header and the data area)\n"
    "  --disk IMAGE      write a data-disk image (flat: 80 cylinders of 9216 bytes)\n"
    "  --format 9|18     sectors per track of the .IMD layout (default 9)\n"
    "  --imd             write IMAGE as an ImageDisk file instead of a flat image\n"
    "  --bad-link R[:A]  damage: the link of record R (1 = first) becomes address A\n"
    "                    (hexadecimal, default FFFFFFF0)\n"
    "  --truncate BYTES  damage: keep only BYTES bytes of the data area\n"
    "       qvrsim SCENARIO.json --serve DEVICE|pty ...  play the remote analyzer (README)\n";

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // An empty file still counts as read: inserting nothing sets the fail state of buffer only, so
  // the empty text goes on to the scenario parser.
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

bool write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last buffered bytes, so a full disk may show up only here; the state is
  // therefore tested after the close.
  out.close();
  return !out.fail();
}

// Accepts text only if the whole of it is a number: "12x" stops at the x and fails, as do a sign,
// a leading space or a "0x" prefix. On failure value may already be changed, since 70000 with a
// maximum of 65535 is stored before it is refused.
bool parse_number(const std::string& text, int base, unsigned long long max,
                  unsigned long long& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  return ec == std::errc() && ptr == end && value <= max;
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Must come before the loop, which would refuse --serve as an unknown option.
  if (wants_serve(args)) return run_serve(args, out, err);
  std::string scenario_path, transfer_path, disk_path;
  int sectors = 9;
  bool imd = false;
  Damage damage;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i through the reference capture, so the loop does not meet the value again as an
    // option or as the scenario path.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    unsigned long long n = 0;
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    } else if (a == "--transfer") {
      if (!value(transfer_path)) break;
    } else if (a == "--disk") {
      if (!value(disk_path)) break;
    } else if (a == "--format") {
      if (!value(v) || (v != "9" && v != "18")) {
        err << "qvrsim: --format takes 9 or 18\n";
        return 2;
      }
      sectors = v == "9" ? 9 : 18;
    } else if (a == "--imd") {
      imd = true;
    } else if (a == "--bad-link") {
      if (!value(v)) break;
      // Without a colon find gives npos and substr keeps the whole text, so "3" and "3:FFFF0000"
      // both yield record "3".
      std::string record = v.substr(0, v.find(':'));
      if (!parse_number(record, 10, 65535, n) || n == 0) {
        err << "qvrsim: --bad-link takes RECORD[:ADDRESS], RECORD from 1\n";
        return 2;
      }
      // Stored before the address is parsed, because that reuses n.
      damage.bad_link_record = static_cast<int>(n);
      if (v.find(':') != std::string::npos) {
        // "3:" leaves an empty address, which parse_number refuses; the bound makes the value fit
        // 32 bits.
        if (!parse_number(v.substr(v.find(':') + 1), 16, 0xFFFFFFFFULL, n)) {
          err << "qvrsim: --bad-link ADDRESS is up to 8 hexadecimal digits\n";
          return 2;
        }
        damage.bad_link_address = static_cast<std::uint32_t>(n);
      }
    } else if (a == "--truncate") {
      if (!value(v) || !parse_number(v, 10, 1ULL << 32, n)) {
        err << "qvrsim: --truncate takes a byte count\n";
        return 2;
      }
      damage.truncate_to = static_cast<std::size_t>(n);
    } else if (!a.empty() && a[0] == '-') {
      err << "qvrsim: unknown option " << a << "\n" << kUsage;
      return 2;
    } else if (scenario_path.empty()) {
      scenario_path = a;
    } else {
      err << "qvrsim: only one scenario file, got " << a << "\n";
      return 2;
    }
    if (i + 1 > args.size()) break;
  }
  if (scenario_path.empty() || (transfer_path.empty() && disk_path.empty())) {
    err << kUsage;
    return 2;
  }
  // --format without --imd is accepted and changes nothing, as the flat bytes are the same for
  // both layouts.
  if (imd && disk_path.empty()) {
    err << "qvrsim: --imd needs --disk IMAGE\n";
    return 2;
  }

  std::string text;
  if (!read_file(scenario_path, text)) {
    err << "qvrsim: cannot read " << scenario_path << "\n";
    return 1;
  }
  auto scenario = parse_scenario(text);
  if (!scenario.ok()) {
    err << "qvrsim: " << scenario_path << ": " << scenario.error() << "\n";
    return 1;
  }
  auto image = build_data_area(*scenario);
  if (!image.ok()) {
    err << "qvrsim: " << scenario_path << ": " << image.error() << "\n";
    return 1;
  }
  // Taken before the damage, which may shorten the bytes: 20000 bytes cut to 5000 still count as 3
  // data cylinders on the disk.
  const std::size_t full_bytes = image->bytes.size();
  Status damaged = apply_damage(*image, damage);
  // Code 2, not 1, since the record number that can fail here came from the command line.
  if (!damaged.ok()) {
    err << "qvrsim: " << damaged.error() << "\n";
    return 2;
  }

  if (!transfer_path.empty()) {
    analyzer::TransferHeader header{scenario->first_version, scenario->second_version,
                                    scenario->transfer_date, scenario->transfer_time};
    auto head = analyzer::build_transfer_header(header);
    std::vector<std::uint8_t> file(head.begin(), head.end());
    // The data area follows the header directly, at its damaged length and without padding.
    file.insert(file.end(), image->bytes.begin(), image->bytes.end());
    if (!write_file(transfer_path, file)) {
      err << "qvrsim: cannot write " << transfer_path << "\n";
      return 1;
    }
    out << transfer_path << ": " << scenario->events.size() << " events, data area "
        << image->bytes.size() << " bytes\n";
  }
  if (!disk_path.empty()) {
    auto flat = build_flat_image(image->bytes, full_bytes, scenario->disk);
    if (!flat.ok()) {
      err << "qvrsim: " << flat.error() << "\n";
      return 1;
    }
    std::vector<std::uint8_t> bytes = std::move(*flat);
    if (imd) {
      auto imd_bytes = build_imd_image(bytes, sectors, scenario->transfer_date,
                                       scenario->transfer_time, "qvrsim data disk");
      if (!imd_bytes.ok()) {
        err << "qvrsim: " << imd_bytes.error() << "\n";
        return 1;
      }
      bytes = std::move(*imd_bytes);
    }
    if (!write_file(disk_path, bytes)) {
      err << "qvrsim: cannot write " << disk_path << "\n";
      return 1;
    }
    out << disk_path << ": " << data_cylinders(full_bytes) << " data cylinders"
        << (imd ? (sectors == 9 ? ", ImageDisk 9 x 512" : ", ImageDisk 18 x 256") : ", flat")
        << "\n";
  }
  return 0;
}

}  // namespace qvr::qvrsim
