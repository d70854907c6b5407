#pragma once
// The manual of ziv8o5: its --help, each command's --help and its manual page.
#include "manual/Manual.h"

namespace ziv::cli {

// One command per row of the command table of CliMain.cpp, in the same order.
const manual::TPage& CliManual();

} // namespace ziv::cli
