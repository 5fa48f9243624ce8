/*
 * Plays a modem that takes commands until a dial succeeds and then becomes a plain pipe to the
 * analyzer. The receive method gathers characters into a line, command_line runs the finished line
 * and appends its replies, and the connected flag it may set sends the rest of the same input, and
 * later input, to the analyzer. Nothing here clears that flag, so an object serves one connected
 * call.
 */
#include "tools/qvrsim/remote_modem.h"

#include <cctype>

namespace qvr::qvrsim {

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

HayesModem::HayesModem(RemoteAnalyzer& analyzer, ModemProfile profile)
    : analyzer_(analyzer), profile_(std::move(profile)) {}

TimedReply HayesModem::answer(std::string_view words, std::string_view number) const {
  if (numeric_ && !profile_.words_only) return {bytes_of(std::string(number) + "\r")};
  return {bytes_of("\r\n" + std::string(words) + "\r\n")};
}

void HayesModem::command_line(const std::string& line, std::vector<TimedReply>& out) {
  lines_.push_back(line);
  const std::string command = upper(line);
  if (command.rfind("AT", 0) != 0) return;
  // Digits and unknown letters match no branch and are passed over, so ATE0V0 sets both options
  // and gives one answer at the end.
  for (std::size_t i = 2; i < command.size(); ++i) {
    const char c = command[i];
    if (c == 'Z') {
      echo_ = true;
      numeric_ = false;
    } else if (c == 'E' && i + 1 < command.size()) {
      echo_ = command[i + 1] != '0';
    } else if (c == 'V' && i + 1 < command.size()) {
      numeric_ = command[i + 1] == '0';
    } else if (c == 'D') {
      std::size_t from = i + 1;
      if (from < command.size() && (command[from] == 'T' || command[from] == 'P')) ++from;
      // Cut from the line as typed, not from the upper-cased copy; both have the same length, so
      // the index fits either.
      dialed_ = line.substr(from);
      out.push_back({bytes_of(profile_.dial_result), profile_.dial_seconds});
      const char first = profile_.dial_result.empty() ? '\0' : profile_.dial_result.front();
      connected_ = first == '1' || first == '5';
      return;
    }
  }
  out.push_back(answer("OK", "0"));
}

std::vector<TimedReply> HayesModem::receive(std::span<const std::uint8_t> bytes) {
  std::vector<TimedReply> out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (connected_) {
      // Bytes that follow the dial line in the same read already belong to the analyzer, so the
      // rest goes over in one piece.
      std::vector<TimedReply> more = analyzer_.receive(bytes.subspan(i));
      out.insert(out.end(), more.begin(), more.end());
      break;
    }
    const char c = static_cast<char>(bytes[i]);
    if (echo_) out.push_back({{bytes[i]}, 0.0});
    if (c == '\r') {
      command_line(line_, out);
      line_.clear();
    } else if (c != '\n') {
      line_ += c;
    }
  }
  return out;
}

}  // namespace qvr::qvrsim
