#include "background.h"

#include <QCoreApplication>
#include <QEventLoop>

void wake_ui()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

void wait_with_events(const std::function<bool()>& done)
{
    // A worker sets its result before it wakes us, so a wake-up is never missed.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

OrderedPool::OrderedPool(int count, int threads, int ahead, std::function<void(int)> task)
    : task_(std::move(task)), count_(qMax(count, 0)), ahead_(qMax(ahead, 1)), done_(size_t(qMax(count, 0)), 0)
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
            cv_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < released_ + ahead_; });
            if (stop_ || next_ >= count_)
                return;
            i = next_++;
            ++running_;
        }
        task_(i);
        {
            std::lock_guard lock(mutex_);
            done_[size_t(i)] = 1;
            --running_;
        }
        wake_ui();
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
    return running_ == 0 && (stop_ || next_ >= count_);
}

void OrderedPool::release(int i)
{
    {
        std::lock_guard lock(mutex_);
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

Followed follow_in_order(OrderedPool& pool, int count, const std::function<bool()>& cancelled,
                         const std::function<void(int)>& before, const std::function<void(int)>& done)
{
    Followed f;
    for (int i = 0; i < count && !cancelled(); ++i) {
        before(i);
        pool.wait(i);
        pool.release(i);
        f.in_order = i + 1;
        done(i);
    }
    pool.stop();
    wait_with_events([&] { return pool.idle(); });
    f.finished = f.in_order;
    while (f.finished < count && pool.finished(f.finished))
        ++f.finished;
    return f;
}

SerialWorker::SerialWorker() : thread_([this] { work(); }) {}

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
        wake_ui();
    }
}
