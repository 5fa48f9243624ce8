/*
 * Collects rows under a fixed header and renders them as CSV or padded text. add_row() fits each
 * row to the header's width, so the renderers can rely on a rectangular table. Fields are stored
 * raw and quoted only while CSV is written.
 */
#include "main/export/csv_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qvr::exports {

void Table::add_row(std::vector<std::string> fields) {
  // Surplus fields are cut too, since aligned() has one width per header column.
  fields.resize(header_.size());
  rows_.push_back(std::move(fields));
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // A quote is doubled: 5" pipe becomes "5"" pipe".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

namespace {

void append_csv_row(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += csv_field(fields[i]);
  }
  out += "\r\n";
}

template <typename T>
std::string shortest(T value) {
  if (!std::isfinite(value)) return "";
  char buffer[64];
  // Picks the shortest text for T itself, so a float must not be widened first; no terminator is
  // written, hence result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string Table::csv() const {
  std::string out;
  append_csv_row(out, header_);
  for (const auto& row : rows_) append_csv_row(out, row);
  return out;
}

std::string Table::aligned() const {
  std::vector<std::size_t> widths(header_.size(), 0);
  auto widen = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      widths[i] = std::max(widths[i], fields[i].size());
  };
  widen(header_);
  for (const auto& row : rows_) widen(row);
  std::string out;
  auto append = [&](const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line += "  ";
      line += fields[i];
      // Never wraps below zero: widen() has seen every row.
      line.append(widths[i] - fields[i].size(), ' ');
    }
    // On an all-blank line npos + 1 is 0 and everything is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  };
  append(header_);
  for (const auto& row : rows_) append(row);
  return out;
}

std::string number_text(float value) { return shortest(value); }
std::string number_text(double value) { return shortest(value); }

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Stops blank text here, as substr() throws on npos.
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace qvr::exports
