/*
 * Runs work off the UI thread and reports back through the Qt event loop. OrderedPool runs a task
 * on items 0 to count-1 across worker threads, but starts no item more than `ahead` past the
 * highest one released. InOrderRun drives such a pool from the event loop, handing each item to
 * its steps in index order, and deletes itself once it has ended. SerialWorker runs posted jobs
 * one at a time on a single thread and counts them with tickets. A worker posts a queued call
 * after its work so that the UI thread sees the change, whether it is waiting in wait_with_events
 * or in the event loop. The state of each class is shared under its mutex and condition variable.
 */
#include "background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

// Queues an empty call to the application object; its only effect is to make a processEvents that
// waits for events return. With no application object nothing is posted.
void wake_ui()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

// The event loop keeps running while the caller waits, and done() is checked again after each
// batch of events.
void wait_with_events(const std::function<bool()>& done)
{
    // A worker sets its result before it wakes us, so a wake-up is never missed.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A negative count becomes 0, and ahead and threads become at least 1. done_ holds one flag per
// item, and the workers start at once.
OrderedPool::OrderedPool(int count, int threads, int ahead, std::function<void(int)> task,
                         std::function<void()> finished_one)
    : task_(std::move(task)), finished_one_(std::move(finished_one)), count_(qMax(count, 0)), ahead_(qMax(ahead, 1)), done_(size_t(qMax(count, 0)), 0)
{
    for (int t = 0; t < qMax(threads, 1); ++t)
        threads_.emplace_back([this] { work(); });
}

OrderedPool::~OrderedPool()
{
    stop();
    join();
}

void OrderedPool::work()
{
    for (;;) {
        int i;
        {
            std::unique_lock lock(mutex_);
            // An item may start only while next_ < released_ + ahead_. For example, with ahead 3
            // and nothing released, items 0, 1 and 2 start, and item 3 waits for release(0).
            cv_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < released_ + ahead_; });
            if (stop_ || next_ >= count_)
                return;
            i = next_++;
            ++running_;
        }
        // The task runs outside the lock, so workers overlap.
        task_(i);
        {
            std::lock_guard lock(mutex_);
            // The flag is set before finished_one_, so a callback that calls finished(i) sees it
            // true.
            done_[size_t(i)] = 1;
            --running_;
        }
        if (finished_one_)
            finished_one_();
    }
}

bool OrderedPool::finished(int i) const
{
    std::lock_guard lock(mutex_);
    return i >= 0 && i < count_ && done_[size_t(i)];
}

bool OrderedPool::idle() const
{
    std::lock_guard lock(mutex_);
    // Idle means no task is running and no further item will be taken.
    return running_ == 0 && (stop_ || next_ >= count_);
}

void OrderedPool::release(int i)
{
    {
        std::lock_guard lock(mutex_);
        // qMax keeps the window from shrinking when a lower index is released late.
        released_ = qMax(released_, i + 1);
    }
    cv_.notify_all();
}

void OrderedPool::stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
}

void OrderedPool::join()
{
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

InOrderRun* InOrderRun::start(int count, int threads, int ahead, std::function<void(int)> task, Steps steps)
{
    auto* run = new InOrderRun(count, threads, ahead, std::move(task), std::move(steps));
    // The first advance is queued, so it runs on the event loop after start has returned.
    QMetaObject::invokeMethod(run, [run] { run->advance(); }, Qt::QueuedConnection);
    return run;
}

InOrderRun::InOrderRun(int count, int threads, int ahead, std::function<void(int)> task, Steps steps)
    : count_(qMax(count, 0)), steps_(std::move(steps)),
      pool_(count_, threads, ahead, std::move(task),
            [this] { QMetaObject::invokeMethod(this, [this] { advance(); }, Qt::QueuedConnection); })
{
}

void InOrderRun::wait(const InOrderRun* run)
{
    // The run deletes itself, so a null pointer also counts as ended.
    const QPointer<const InOrderRun> watched(run);
    wait_with_events([&] { return watched.isNull() || watched->ended(); });
}

InOrderRun::~InOrderRun()
{
    pool_.stop();
    pool_.join();
}

void InOrderRun::advance()
{
    // busy_ keeps a step that processes events from re-entering the loop.
    if (ended_ || busy_)
        return; // the loop under way looks at the pool again after done()
    busy_ = true;
    while (next_ < count_ && !stopping_) {
        // announced_ makes the cancelled check and before() happen once per item, even when
        // advance returns to wait and is called again.
        if (!announced_) {
            if (steps_.cancelled && steps_.cancelled()) {
                stopping_ = true;
                break;
            }
            announced_ = true;
            if (steps_.before)
                steps_.before(next_);
        }
        if (!pool_.finished(next_)) {
            busy_ = false;
            return; // the worker calls again when it is
        }
        // The item is released before done() runs, so workers can begin later items meanwhile.
        pool_.release(next_);
        const int i = next_++;
        announced_ = false;
        followed_.in_order = next_;
        if (steps_.done)
            steps_.done(i);
    }
    // Reached when every item is handed over or the run is cancelled; from here workers take
    // nothing new.
    pool_.stop();
    busy_ = false;
    // Workers still running post advance again as each one ends.
    if (!pool_.idle())
        return; // the items under way call again as they end
    followed_.finished = followed_.in_order;
    // Counts on past in_order over items that completed after a cancel. For example, with in_order
    // 4, items 4 and 5 done and item 6 not, finished becomes 6.
    while (followed_.finished < count_ && pool_.finished(followed_.finished))
        ++followed_.finished;
    ended_ = true;
    if (steps_.finished)
        steps_.finished(followed_);
    // The pointer returned by start must not be used after finished().
    deleteLater();
}

SerialWorker::SerialWorker() : thread_([this] { work(); }) {}

// The worker returns only once the queue is empty, so jobs already posted still run before join.
SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

int SerialWorker::post(std::function<void()> job)
{
    int ticket;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // Tickets run 1, 2, 3 and so on. Jobs run in posting order, so completed_ >= ticket means
        // that job has run.
        ticket = ++posted_;
    }
    cv_.notify_all();
    return ticket;
}

bool SerialWorker::done(int ticket) const
{
    std::lock_guard lock(mutex_);
    return completed_ >= ticket;
}

void SerialWorker::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
            if (queue_.empty())
                return; // quit with nothing left
            job = std::move(queue_.front());
            queue_.erase(queue_.begin());
        }
        job();
        {
            std::lock_guard lock(mutex_);
            ++completed_;
        }
        // Lets a wait_with_events that is checking done(ticket) return.
        wake_ui();
    }
}
