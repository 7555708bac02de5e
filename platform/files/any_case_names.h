#pragma once
// Names in any case: the contract of each call is that of its runtime function in
// app/runtime/files.h.

#include <string>
#include <string_view>

#include "app/runtime/files.h"

namespace platform::files {

std::string file_ignoring_case(std::string_view path);
runtime::FileStatus delete_case_variants(std::string_view path, std::string_view spared);

}  // namespace platform::files
