#pragma once
// Work off the user-interface thread for the long runs (composition, export, saving sheets).
// The interface thread waits with its events running, so the windows repaint; the workers
// wake it whenever something finishes.
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Lets the interface thread's event loop return from a wait (callable from any thread).
void wake_ui();
// Runs events (repaints, timers, the run's own stop button) until done() holds.
void wait_with_events(const std::function<bool()>& done);

// Runs task(i) for i = 0 .. count-1 on worker threads, taking the items in order and never
// running more than `ahead` items past the first one the caller has not released: memory stays
// bounded however many items there are.
class OrderedPool {
public:
    OrderedPool(int count, int threads, int ahead, std::function<void(int)> task);
    ~OrderedPool(); // stops and joins
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    bool finished(int i) const; // task(i) has returned
    void wait(int i) const { wait_with_events([&] { return finished(i); }); }
    void release(int i);        // the caller is done with items up to i
    void stop();                // no item starts any more; running ones end normally
    bool idle() const;          // stopped (or all started) and nothing running
    void join();

private:
    void work();

    std::function<void(int)> task_;
    int count_;
    int ahead_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<char> done_;
    int next_ = 0;
    int released_ = 0;
    int running_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// How far a run followed in order: items handed to done(), and items finished, those that were
// still running when the run was stopped included (an item is whole or never begun).
struct Followed {
    int in_order = 0;
    int finished = 0;
};

// Follows the pool's items in order on this thread, events running: before(i), then waits for
// item i, releases it and calls done(i), until all are done or cancelled() holds. Then no item
// starts any more and the running ones end.
Followed follow_in_order(OrderedPool& pool, int count, const std::function<bool()>& cancelled,
                         const std::function<void(int)>& before, const std::function<void(int)>& done);

// One worker thread that runs posted jobs one after the other, in the order posted.
class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker(); // runs what is posted, then joins
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Returns the job's ticket; jobs run in ticket order.
    int post(std::function<void()> job);
    bool done(int ticket) const;
    void wait(int ticket) const { wait_with_events([&] { return done(ticket); }); }

private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::function<void()>> queue_;
    int posted_ = 0;
    int completed_ = 0;
    bool quit_ = false;
    std::thread thread_;
};
