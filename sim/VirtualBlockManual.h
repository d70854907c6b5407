#pragma once
// The manual of ziv_virtual_block: its --help, its usage and its manual page.
#include "manual/Manual.h"
#include "sim/VirtualBlockOptions.h"

#include <QString>
#include <vector>

namespace ziv::sim {

const manual::TPage& VirtualBlockManual();

// The first difference between an option table and a manual's options, which must name the
// same flags in the same order, a value for the options that take one and none for the
// others; empty when they agree. The build makes the manual page only when the program's
// table and its manual agree.
QString OptionsDifference(const std::vector<TBlockOption>& options, const manual::TPage& page);

} // namespace ziv::sim
