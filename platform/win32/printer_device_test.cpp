// The printer port on Windows: which settings name a device, and that a file port keeps
// every byte as it is (no CR before LF, no end at 1Ah).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gtest/gtest.h"
#include "platform/printer_port.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

// The check strips one trailing colon and ignores case, so "lpt2:" becomes LPT2. It then wants
// exactly four characters ending in 1 to 9, which is why LPT10 and LPT1.OUT count as files.
TEST(WindowsPrinterPort, DeviceNames) {
  struct Case {
    const char* setting;
    bool device;
  };
  const Case cases[] = {
      {"\\\\.\\LPT1", true}, {"LPT1", true},           {"lpt2:", true},
      {"PRN", true},         {"LPT10", false},         {"LPT1.OUT", false},
      {"out.prn", false},    {"C:\\out\\lpt1", false}, {"/dev/usb/lp0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_printer_device(c.setting), c.device) << c.setting;
}

TEST(WindowsPrinterPort, FilePortAppendsTheBytesUnchanged) {
  const fs::path path = fs::temp_directory_path() / "qvr_lpt1_test.out";
  fs::remove(path);
  std::ofstream(path, std::ios::binary) << "old";
  const CommandInterpreter interpreter(InterpreterSettings{});
  {
    // The inner block destroys the port, closing its descriptor, before the file is read back and
    // removed; the port's handle does not share delete access.
    auto port = open_printer_port("file:" + path.string(), interpreter);
    ASSERT_TRUE(port.ok()) << port.error();
    for (const int byte : {0x1B, 0x0A, 0x1A, 0x0D, 0x00, 0xFF}) {
      ASSERT_EQ((*port)->send_byte(static_cast<std::uint8_t>(byte)), kPrinterReadyStatus);
    }
  }
  // Binary here too, since a text-mode read would stop at the 1Ah.
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Windows will not delete the file while this stream holds it open.
  in.close();
  // The length is explicit because the text holds a zero byte: 3 old bytes plus 6 sent make 9.
  EXPECT_EQ(text, std::string("old\x1b\n\x1a\r\0\xff", 9));
  fs::remove(path);
}

TEST(WindowsPrinterPort, NamedPrinterThatDoesNotExistIsRefused) {
  const CommandInterpreter interpreter(InterpreterSettings{});
  auto port = open_printer_port("printer:No Such Printer 433", interpreter);
  ASSERT_FALSE(port.ok());
  EXPECT_NE(port.error().find("No Such Printer 433"), std::string::npos);
}

}  // namespace
}  // namespace qvr::platform
