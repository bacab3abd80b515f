// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/host_faults.h"

#include <cerrno>

namespace kd::test {

// Arms one fault per run, one call later each time, and stops an operation's sweep once a run
// leaves the fault pending, which must be read before the faults are cleared.
int Sweep_host_faults(std::initializer_list<Host_op> ops, int max_skip, const Fault_sweep& sweep) {
  int reached = 0;
  for (Host_op op : ops) {
    for (int skip = 0; skip < max_skip; ++skip) {
      if (sweep.prepare) sweep.prepare();
      Inject_host_fault(op, EIO, skip);
      sweep.run(op, skip);
      const bool was_reached = !Host_fault_pending();
      Clear_host_faults();
      sweep.check(was_reached);
      if (!was_reached) break;
      ++reached;
    }
  }
  return reached;
}

}  // namespace kd::test
