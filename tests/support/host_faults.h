// SPDX-License-Identifier: GPL-3.0-or-later
// The host-fault sweep of the command tests: every host operation made to fail in turn.
#pragma once

#include <functional>
#include <initializer_list>

#include "kd/host_file.h"

namespace kd::test {

struct Fault_sweep {
  std::function<void()> prepare;               // sets the scene, before the fault is armed
  std::function<void(Host_op, int skip)> run;  // runs the command with the fault armed
  std::function<void(bool reached)> check;     // a fault not reached: the command succeeded
};

// Makes each operation of ops fail with EIO after 0, 1, 2 ... successful calls (at most
// max_skip), until a command no longer reaches the fault. Returns the faults reached.
int Sweep_host_faults(std::initializer_list<Host_op> ops, int max_skip, const Fault_sweep& sweep);

// Every operation a host file goes through.
inline constexpr std::initializer_list<Host_op> All_host_ops = {
    Host_op::Open, Host_op::Size, Host_op::Read, Host_op::Create,
    Host_op::Write, Host_op::Close, Host_op::Replace};

}  // namespace kd::test
