#include "bench/cpu_pinning.h"

#include <sched.h>

namespace bench {

namespace {

// The n-th CPU of the set the benchmark started with; -1 when there is none.
int AllowedCpu(int n) {
    static cpu_set_t startSet = [] {
        cpu_set_t s;
        CPU_ZERO(&s);
        sched_getaffinity(0, sizeof s, &s);
        return s;
    }();
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &startSet) && n-- == 0) {
            return cpu;
        }
    }
    return -1;
}

void PinTo(int cpu, int pid = 0) {
    if (cpu < 0) {
        return;
    }
    cpu_set_t s;
    CPU_ZERO(&s);
    CPU_SET(cpu, &s);
    sched_setaffinity(pid, sizeof s, &s);
}

} // namespace

bool PinBenchmark() {
    int second = AllowedCpu(1);
    PinTo(AllowedCpu(0));
    return second >= 0;
}

void PinMeasured() {
    PinTo(AllowedCpu(1));
}

void PinProcess(int pid) {
    PinTo(AllowedCpu(1), pid);
}

} // namespace bench
