#pragma once
// Work off the user-interface thread for the long runs (export, saving and printing sheets).
// Export and Save all are followed from the event loop (InOrderRun); the few places that need
// a result at once wait with events running, and the workers wake them whenever something
// finishes.
#include <QObject>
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
    // finished_one runs on the worker after each item is marked finished (by default it wakes
    // the interface thread).
    OrderedPool(int count, int threads, int ahead, std::function<void(int)> task,
                std::function<void()> finished_one = wake_ui);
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
    std::function<void()> finished_one_;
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

// Follows a pool's items in order from the event loop, never waiting: a run that reports by
// callbacks on the interface thread. before(i) when item i is the next one due, done(i) once it is finished and
// released, then, when all are done or cancelled() held and the items under way have ended,
// finished(result); the run then deletes itself. done() may open a modal message.
class InOrderRun : public QObject {
public:
    struct Steps {
        std::function<bool()> cancelled;
        std::function<void(int)> before;
        std::function<void(int)> done;
        std::function<void(Followed)> finished;
    };
    // Starts the items on the workers at once and follows them from the next event-loop turn.
    static InOrderRun* start(int count, int threads, int ahead, std::function<void(int)> task, Steps steps);
    ~InOrderRun() override;
    bool ended() const { return ended_; } // finished() has run; the run is about to go
    // Runs events until run (which may be null) has ended: for callers that need the result
    // at once, never for the windows' own commands.
    static void wait(const InOrderRun* run);

private:
    InOrderRun(int count, int threads, int ahead, std::function<void(int)> task, Steps steps);
    void advance();

    const int count_;
    Steps steps_;
    Followed followed_;
    int next_ = 0;
    bool announced_ = false; // before(next_) was called
    bool busy_ = false;      // inside advance(): a message shown by done() lets events run
    bool stopping_ = false;  // cancelled: no item is due any more
    bool ended_ = false;
    OrderedPool pool_; // last: joined first
};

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
