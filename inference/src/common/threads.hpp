// The threads the library starts beside the caller's: each with a stack of
// its own modest size, started only while the address space keeps room for
// the memory they go on to need, and a thread the system refuses is a
// thread fewer, never a failed call or an ended process.
//
// A host loaded as a shared library (R, Python) gets its thread-local
// blocks from the C library on each thread's first use; glibc allocates
// them then and, when it cannot, ends the whole process ("cannot allocate
// memory for thread-local data"). Threads started until the address space
// is full leave no room for those blocks, nor for the exception that
// reports the failed allocation, whose thread-local state comes the same
// way. A smaller stack alone only moves that edge; keeping room beside
// every new thread avoids it.
#ifndef TARNWICK_INFERENCE_THREADS_HPP
#define TARNWICK_INFERENCE_THREADS_HPP

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick_inference {

// The stack of every thread the library starts: many times what the
// deepest fit uses (under 64 KiB), an eighth of the usual 8 MiB default.
constexpr std::size_t kThreadStackBytes = std::size_t{1} << 20;

// The address space a new thread must leave free beside its stack: one
// malloc arena (64 MiB on 64-bit glibc), for the fits' memory and the
// threads' thread-local blocks.
constexpr std::size_t kThreadHeadroomBytes = std::size_t{64} << 20;

// Threads started one by one, each running one function, joined together.
class ThreadGroup {
public:
    ThreadGroup();
    // Joins every thread still running.
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup &) = delete;
    ThreadGroup &operator=(const ThreadGroup &) = delete;

    // Starts `work` on a new thread with a stack of kThreadStackBytes.
    // Returns false, starting nothing, when the address space has not room
    // for that stack and kThreadHeadroomBytes beside it or the system
    // refuses the thread; why() then says which. Never throws.
    bool start(std::function<void()> work);
    // Starts `work` as start() does, without its check of the address space
    // or its wait for the thread to begin: one of several threads whose room
    // hasRoomFor() checked together.
    bool startUnchecked(std::function<void()> work);
    // Whether the address space has room for `threads` more stacks and
    // kThreadHeadroomBytes beside them (always true where it is not checked).
    static bool hasRoomFor(int threads);
    // The number of threads started.
    int started() const { return static_cast<int>(threads_.size()); }
    // Why the last start() returned false ("" while none has).
    const std::string &why() const { return why_; }
    // Waits for every thread; then rethrows the first exception a thread's
    // work let out, if any.
    void join();

    struct Thread;

private:
    // The thread started, or nullptr with why_ set.
    Thread *launch(std::function<void()> work);

    std::vector<std::unique_ptr<Thread>> threads_;
    std::string why_;
};

// Runs `work` on the calling thread and on as many as `threads` - 1 more
// that the group can start, and returns when every one has returned: the
// number of threads that ran it (at least 1). `work` takes its share from
// state its copies share (an atomic counter of units, say), so that the
// result does not depend on how many threads ran it.
int runOnThreads(int threads, const std::function<void()> &work);

}  // namespace tarnwick_inference

#endif
