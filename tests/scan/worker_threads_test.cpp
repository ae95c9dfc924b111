// The library's own threads: work shared through a counter is done whole
// however many threads the system gives, a thread's failure reaches the
// caller, and under an address-space limit the threads stop short of
// filling it, leaving the room the work and the C library go on to need.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/threads.hpp"

namespace tarnwick_inference {
namespace {

TEST(WorkerThreads, WorkTakenFromACounterIsDoneOnceWhateverTheNumberOfThreads) {
    for (const int threads : {1, 2, 7, 32}) {
        constexpr int kUnits = 1000;
        std::vector<std::atomic<int>> done(kUnits);
        std::atomic<int> next{0};
        const int ran = runOnThreads(threads, [&] {
            for (int u = next++; u < kUnits; u = next++) {
                ++done[static_cast<std::size_t>(u)];
            }
        });
        EXPECT_EQ(ran, threads);
        for (int u = 0; u < kUnits; ++u) {
            ASSERT_EQ(done[static_cast<std::size_t>(u)].load(), 1)
                << "unit " << u << " on " << threads << " threads";
        }
    }
}

TEST(WorkerThreads, AFailureOnAnotherThreadReachesTheCaller) {
    std::atomic<int> calls{0};
    EXPECT_THROW(runOnThreads(4,
                              [&] {
                                  if (calls++ == 1) {
                                      throw std::runtime_error("a unit failed");
                                  }
                              }),
                 std::runtime_error);
    EXPECT_EQ(calls.load(), 4);
}

// The address space this process has mapped, in bytes.
std::size_t mappedBytes() {
    unsigned long pages = 0;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// In a child under a limit of `extra` bytes beyond what it has mapped:
// threads asked for until one is refused, all held running. The child's
// exit status: 0 when some but not all started, the reason was given and
// the headroom is still free while they run, and when work shared over more
// threads than there is room for is done whole; another number for each fault.
int startUnderLimit(std::size_t extra) {
    const std::size_t limit = mappedBytes() + extra;
    const rlimit space{limit, limit};
    if (setrlimit(RLIMIT_AS, &space) != 0) {
        return 10;
    }
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    int status = 0;
    {
        ThreadGroup group;
        for (int t = 0; t < 4000; ++t) {
            if (!group.start([&] {
                    std::unique_lock<std::mutex> lock(mutex);
                    released.wait(lock, [&] { return release; });
                })) {
                break;
            }
        }
        if (group.started() == 0 || group.started() == 4000) {
            status = 11;
        } else if (group.why().find("address space") == std::string::npos) {
            status = 12;
        } else {
            void *room = mmap(nullptr, kThreadHeadroomBytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (room == MAP_FAILED) {
                status = 13;
            } else {
                munmap(room, kThreadHeadroomBytes);
            }
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        released.notify_all();
        group.join();
    }
    if (status == 0) {
        // Asked for more than there is room for, the shared work is still
        // done whole, on fewer threads.
        constexpr int kUnits = 100000;
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        std::atomic<bool> cramped{false};
        // The headroom is room beside the threads once they have started,
        // not a reserve for each of them at once: the threads look for it
        // after the caller, which runs the work last, has started them all,
        // and one at a time.
        const std::thread::id caller = std::this_thread::get_id();
        std::mutex probing;
        std::condition_variable startedAll;
        bool allStarted = false;
        const int ran = runOnThreads(4000, [&] {
            std::unique_lock<std::mutex> one(probing);
            if (std::this_thread::get_id() == caller) {
                allStarted = true;
                startedAll.notify_all();
            } else {
                startedAll.wait(one, [&] { return allStarted; });
            }
            void *room = mmap(nullptr, kThreadHeadroomBytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (room == MAP_FAILED) {
                cramped = true;
            } else {
                munmap(room, kThreadHeadroomBytes);
            }
            one.unlock();
            for (int u = next++; u < kUnits; u = next++) {
                ++done;
            }
        });
        if (ran >= 4000 || done.load() != kUnits) {
            status = 14;
        } else if (cramped) {
            status = 15;
        }
    }
    return status;
}

TEST(WorkerThreads, UnderAnAddressSpaceLimitTheThreadsLeaveTheHeadroomFree) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory takes no address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers' shadow memory takes no address-space limit";
#endif
#endif
    // Limits a few megabytes apart, so that no one lucky edge hides a fault.
    for (std::size_t megabytes = 70; megabytes <= 400; megabytes += 37) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(startUnderLimit(megabytes << 20));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status))
            << megabytes << " MB: ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << megabytes << " MB beyond what was mapped";
    }
}

}  // namespace
}  // namespace tarnwick_inference
