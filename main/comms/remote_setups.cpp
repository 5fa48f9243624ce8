/*
 * Fetches the remote's setups block, lets the user edit it in one of two editors, then sends and
 * activates the result. Both public functions enter edit_setups, which takes raw bytes from
 * fetch_block, edits an interpreted copy and lays the edits back over those bytes. The cache is
 * filled here only after a reception of exactly the expected block count or a successful send, so
 * it follows what the remote holds.
 */
#include "main/comms/remote_setups.h"

#include <memory>

#include "main/comms/remote_protocol.h"
#include "main/comms/setup_block.h"
#include "main/comms/setup_main_editor.h"
#include "main/comms/setup_sensor_editor.h"
#include "main/comms/xmodem_receiver.h"
#include "main/comms/xmodem_sender.h"
#include "main/ui/alert.h"
#include "main/ui/window.h"

namespace qvr::comms {

namespace {

constexpr ui::Rect kProgressWindow{15, 50, 16, 70};
constexpr ui::Rect kFailureAlert{12, 24, 14, 55};

enum class EditorKind { Main, Sensor };

// The small window of the progress texts; each text replaces the one before.
class ProgressWindow {
 public:
  explicit ProgressWindow(ui::Context& ui) : ui_(ui) {}
  void show(const char* text) {
    // The old window goes first: assignment alone would build the new one while the old still
    // existed.
    close();
    window_ = std::make_unique<ui::Window>(ui_, kProgressWindow);
    window_->wrapped_text(1, 2, text);
  }
  void close() { window_.reset(); }

 private:
  ui::Context& ui_;
  std::unique_ptr<ui::Window> window_;
};

// The block from the cache, or from the remote. Nothing when the remote's answer failed
// (the user has been told).
std::optional<std::vector<std::uint8_t>> fetch_block(RemoteSetupsServices& services,
                                                     SetupsCache& cache, ProgressWindow& progress) {
  // A kept block skips the line altogether, so no "H" is sent for a second edit.
  if (cache.valid()) return cache.block;
  request_setups(services.line);
  ReceiveOptions options;
  options.into_file = false;
  options.wait_after_success_seconds = 0;
  // The progress window belongs to the caller and outlives this call, so the captured reference
  // stays valid throughout the reception.
  options.close_current_window = [&progress] { progress.close(); };
  options.on_success = services.on_transfer_success;
  ReceiveResult received = xmodem_receive(services.xmodem, services.ui, options);
  // Fewer than the 10 blocks leave fields unknown: such data are not edited (and never sent
  // back in place of the remote's setups).
  if (!received.success || received.data.size() < kSetupsBlockBytes) {
    progress.close();
    ui::alert(services.ui, kSetupsDataInvalid, {.where = kFailureAlert, .beep = false});
    return std::nullopt;
  }
  // An answer of 11 blocks (1408 bytes) passes the size test and is cut to 1280 bytes here; its
  // block count then keeps it out of the cache.
  received.data.resize(kSetupsBlockBytes);
  if (received.block_count == kSetupsXmodemBlocks) cache.block = received.data;
  return received.data;
}

void activate(RemoteSetupsServices& services, int setup_number) {
  ui::Window window(services.ui, kProgressWindow);
  window.wrapped_text(1, 2, kActivatingSetup);
  services.line.pause(kActivateLeadSeconds);
  activate_setup(services.line, setup_number);
  if (services.refresh_status) services.refresh_status();
}

void edit_setups(RemoteSetupsServices& services, SetupsCache& cache, EditorKind kind) {
  ProgressWindow progress(services.ui);
  progress.show(kRequestingSetups);
  const std::optional<std::vector<std::uint8_t>> block = fetch_block(services, cache, progress);
  if (!block) return;

  progress.show(kInterpretingSetups);
  std::optional<SetupsData> data = interpret_setups(*block);
  if (!data) return;  // fetch_block hands over whole blocks only

  SetupEditorContext editor{services.ui, services.unit_type, services.help_topic, services.printer,
                            [&services](double seconds) { services.line.pause(seconds); }};
  // The editor pages a local copy. For the main editor it is written back before the outcome is
  // tested, so the page reached stays in active_setup even after Exit.
  int setup_number = services.active_setup;
  const EditorOutcome outcome = kind == EditorKind::Main
                                    ? run_main_setups_editor(editor, *data, setup_number)
                                    : run_sensor_setups_editor(editor, *data);
  if (kind == EditorKind::Main) services.active_setup = setup_number;
  if (outcome.end != EditorEnd::Activate) return;

  progress.show(kRecompilingSetups);
  // Working from the block as fetched carries the bytes that are not interpreted back to the
  // remote unchanged.
  const std::vector<std::uint8_t> recompiled = recompile_setups(*data, *block);
  if (outcome.send_needed) {
    announce_setups(services.line);
    const SendResult sent =
        xmodem_send(services.xmodem, services.ui, recompiled, kSetupsXmodemBlocks);
    if (sent.success) {
      cache.block = recompiled;
    } else {
      // The cache still holds the block from before the edits, and the activation below goes ahead
      // regardless.
      ui::alert(services.ui, kSetupsDataNotSent, {.where = kFailureAlert});
    }
  }
  if (outcome.activate) activate(services, services.active_setup);
}

}  // namespace

void edit_main_setups(RemoteSetupsServices& services, SetupsCache& cache) {
  edit_setups(services, cache, EditorKind::Main);
}

void edit_sensor_setups(RemoteSetupsServices& services, SetupsCache& cache) {
  edit_setups(services, cache, EditorKind::Sensor);
}

}  // namespace qvr::comms
