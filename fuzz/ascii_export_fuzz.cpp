// A transfer file through the ASCII converter: its head, the event chain and every block the
// writer makes of the records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ascii/ascii_writer.h"
#include "ascii/byte_source.h"
#include "ascii/event_chain_reader.h"
#include "ascii/transfer_source.h"
#include "common/analyzer/transfer_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qvr::ascii;
  MemoryByteSource source(std::vector<std::uint8_t>(data, data + size));
  const std::optional<TransferHead> head = read_transfer_head(source);
  if (!head) return 0;
  AsciiWriter writer(head->sensors);
  EventChainReader chain(source, qvr::analyzer::kTransferHeaderSize, head->event_count);
  std::string text;
  for (;;) {
    const ChainStep step = chain.next();
    if (step != ChainStep::record) break;
    text.clear();
    writer.write_event(chain.record(), text);
  }
  return 0;
}
