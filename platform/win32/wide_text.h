// Conversions between the package's narrow texts (UTF-8, as std::filesystem::path::string()
// gives them on Windows too) and the wide texts of the Win32 calls.
#pragma once

#include <string>
#include <string_view>

namespace qvr::platform {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace qvr::platform
