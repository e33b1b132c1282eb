// Waits of the tests that start the real program: each waits for a state it
// can see, with a generous limit only as a guard, never for a time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#ifdef __linux__
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>
#endif

// Polls until `done` holds, for `guard` at most; whether it did.
inline bool Eventually(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(10)) {
  auto until = std::chrono::steady_clock::now() + guard;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Where a process of the program sleeps.
enum class Sleep {
  Read,   // in select for its input alone: the key wait, or the wait for input (the batch's), with nothing
          // left to write before it
  Write,  // in a write that the other side does not take (write itself, or select for writing)
};

// Waits until process `pid` sleeps there, as Linux shows the system call a
// process sleeps in (/proc/PID/syscall: the number and the arguments).
// Under an emulator the calls shown are the host's, which runs CI's
// emulators on x86-64. Elsewhere the process is taken to be there at once.
// False if it was not within the guard.
inline bool AwaitSleep(pid_t pid, Sleep where) {
#ifdef __linux__
  std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  if (access(path.c_str(), R_OK) != 0) return true;
#ifdef NUMERAVA_EMULATOR
  constexpr long kHostSelect = 23, kHostPselect6 = 270, kHostWrite = 1;
#else
  constexpr long kHostSelect = -1, kHostPselect6 = -1, kHostWrite = -1;
#endif
  auto selects = [&](long number) {
#ifdef SYS_select
    if (number == SYS_select) return true;
#endif
    return number == SYS_pselect6 || number == kHostSelect || number == kHostPselect6;
  };
  return Eventually([&] {
    std::ifstream in(path);
    std::string number, first, readSet, writeSet;
    if (!(in >> number >> first >> readSet >> writeSet) || number == "running") return false;
    long call = std::stol(number);
    if (where == Sleep::Read) return selects(call) && readSet != "0x0" && writeSet == "0x0";
    return call == SYS_write || call == kHostWrite || (selects(call) && writeSet != "0x0");
  });
#else
  (void)pid;
  (void)where;
  return true;
#endif
}
