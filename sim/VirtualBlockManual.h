#pragma once
// The manual of ziv_virtual_block: its --help, its usage and its manual page.
#include "manual/Manual.h"

namespace ziv::sim {

const manual::TPage& VirtualBlockManual();

} // namespace ziv::sim
