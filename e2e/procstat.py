"""A process's figures as the kernel counts them, summed over its threads."""

import os


def threads(pid):
    return [os.path.join("/proc", str(pid), "task", t) for t in os.listdir("/proc/%d/task" % pid)]


def cpu_ns(pid):
    return sum(int(open(os.path.join(t, "schedstat")).read().split()[0]) for t in threads(pid))


def wakeups(pid):
    total = 0
    for t in threads(pid):
        for line in open(os.path.join(t, "status")):
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def rss_kib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS"):
            return int(line.split()[1])
    return None
