// The benchmark keeps itself on one CPU and the processes it measures on
// another, so that the door and the plain echo meet the same cross-CPU
// wake-ups, whatever the scheduler would have done with each.
#pragma once

namespace bench {

// Pins the calling process to the first CPU it may use; false when there
// is only one.
bool PinBenchmark();
// Pins the calling (child) process to the second CPU.
void PinMeasured();
// Pins a process just started to the second CPU.
void PinProcess(int pid);

} // namespace bench
