#pragma once
// The manual of the tool's executable: its --help and its manual page.
#include "manual/Manual.h"

namespace ziv {

const manual::TPage& ToolManual();

} // namespace ziv
