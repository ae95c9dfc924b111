#include "common/threads.hpp"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <thread>
#else
#include <pthread.h>
#include <sys/mman.h>
#endif

namespace tarnwick_inference {
namespace {

// Touched first on every started thread, so that the C library allocates
// this library's thread-local block while the headroom is there.
thread_local volatile bool threadReady = false;

void runWork(ThreadGroup::Thread &thread);

}  // namespace

struct ThreadGroup::Thread {
    std::function<void()> work;
    std::exception_ptr failure;
    // Set once the thread has its thread-local state, before its work.
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
#if defined(_WIN32)
    std::thread handle;
#else
    pthread_t handle{};
#endif
    bool running = false;
};

namespace {

void runWork(ThreadGroup::Thread &thread) {
    threadReady = true;
    // The C++ runtime's thread-local state of exceptions, allocated now so
    // that an allocation failing later can still be thrown.
    (void)std::uncaught_exceptions();
    {
        const std::lock_guard<std::mutex> lock(thread.mutex);
        thread.ready = true;
    }
    thread.changed.notify_all();
    try {
        thread.work();
    } catch (...) {
        thread.failure = std::current_exception();
    }
}

#if !defined(_WIN32)
extern "C" void *threadEntry(void *argument) {
    runWork(*static_cast<ThreadGroup::Thread *>(argument));
    return nullptr;
}

// Whether the address space takes `bytes` more: a mapping of that size made
// and unmapped again, never touched.
bool addressSpaceHasRoom(std::size_t bytes) {
    void *const probe = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) {
        return false;
    }
    munmap(probe, bytes);
    return true;
}
#endif

}  // namespace

ThreadGroup::ThreadGroup() = default;

ThreadGroup::~ThreadGroup() {
    try {
        join();
    } catch (...) {
        // A failure nobody asked for goes with the group.
    }
}

bool ThreadGroup::start(std::function<void()> work) {
#if !defined(_WIN32)
    if (!hasRoomFor(1)) {
        why_ = "the address space has no room for another thread's stack and the " +
               std::to_string(kThreadHeadroomBytes >> 20) + " MiB its work may need";
        return false;
    }
#endif
    Thread *const thread = launch(std::move(work));
    if (thread == nullptr) {
        return false;
    }
    // The next start() sees the room this thread's own allocations left.
    std::unique_lock<std::mutex> lock(thread->mutex);
    thread->changed.wait(lock, [&] { return thread->ready; });
    return true;
}

bool ThreadGroup::startUnchecked(std::function<void()> work) {
    return launch(std::move(work)) != nullptr;
}

bool ThreadGroup::hasRoomFor(int threads) {
#if defined(_WIN32)
    (void)threads;
    return true;
#else
    return addressSpaceHasRoom(static_cast<std::size_t>(threads) * kThreadStackBytes +
                               kThreadHeadroomBytes);
#endif
}

ThreadGroup::Thread *ThreadGroup::launch(std::function<void()> work) {
    std::unique_ptr<Thread> thread;
    try {
        thread = std::make_unique<Thread>();
        thread->work = std::move(work);
        threads_.reserve(threads_.size() + 1);
    } catch (const std::bad_alloc &) {
        why_ = "no memory for another thread";
        return nullptr;
    }
#if defined(_WIN32)
    try {
        thread->handle = std::thread(runWork, std::ref(*thread));
    } catch (const std::system_error &e) {
        why_ = e.what();
        return nullptr;
    }
#else
    pthread_attr_t attributes;
    int status = pthread_attr_init(&attributes);
    if (status == 0) {
        status = pthread_attr_setstacksize(&attributes, kThreadStackBytes);
        if (status == 0) {
            status = pthread_create(&thread->handle, &attributes, threadEntry, thread.get());
        }
        pthread_attr_destroy(&attributes);
    }
    if (status != 0) {
        why_ = std::system_category().message(status);
        return nullptr;
    }
#endif
    thread->running = true;
    threads_.push_back(std::move(thread));
    return threads_.back().get();
}

void ThreadGroup::join() {
    std::exception_ptr failure;
    for (const std::unique_ptr<Thread> &thread : threads_) {
        if (!thread->running) {
            continue;
        }
#if defined(_WIN32)
        thread->handle.join();
#else
        pthread_join(thread->handle, nullptr);
#endif
        thread->running = false;
        if (failure == nullptr) {
            failure = thread->failure;
        }
    }
    if (failure != nullptr) {
        std::rethrow_exception(failure);
    }
}

int runOnThreads(int threads, const std::function<void()> &work) {
    ThreadGroup group;
    // Room for them all, checked at once, spares each thread its own check;
    // short of it, each is checked as it starts.
    const bool room = threads > 1 && ThreadGroup::hasRoomFor(threads - 1);
    for (int t = 1; t < threads && (room ? group.startUnchecked(work) : group.start(work)); ++t) {
    }
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    group.join();
    if (failure != nullptr) {
        std::rethrow_exception(failure);
    }
    return 1 + group.started();
}

}  // namespace tarnwick_inference
