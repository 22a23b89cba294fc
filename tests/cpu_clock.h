#pragma once
// Time a call takes: processor time of this thread (what the operator waits for on an idle
// machine; a shared test machine stretches wall time) and wall time (catches waiting).
#include <QElapsedTimer>

#include <ctime>

struct CpuClock {
    timespec start_{};
    timespec process_start_{};
    QElapsedTimer wall_;
    CpuClock()
    {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start_);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process_start_);
        wall_.start();
    }
    // All threads of the process: work handed to workers counts too.
    qint64 process_cpu_ms() const
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return (now.tv_sec - process_start_.tv_sec) * 1000 + (now.tv_nsec - process_start_.tv_nsec) / 1000000;
    }
    qint64 cpu_ms() const
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return (now.tv_sec - start_.tv_sec) * 1000 + (now.tv_nsec - start_.tv_nsec) / 1000000;
    }
    qint64 wall_ms() const { return wall_.elapsed(); }
};
