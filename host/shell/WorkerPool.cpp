/*
 * Runs submitted tasks on a fixed set of threads, which take them from one mutex-guarded queue in
 * submission order.
 */
#include "shell/WorkerPool.hpp"

namespace tavrix::shell {

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        m_threads.emplace_back([this](const std::stop_token& stop) { work(stop); });
    }
}

WorkerPool::~WorkerPool() {
    // All threads are asked to stop before the first join. The joins happen when m_threads is
    // destroyed; being declared last, it goes first, while the mutex and queue still exist.
    for (auto& thread : m_threads) {
        thread.request_stop();
    }
    m_ready.notify_all();
}

void WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_ready.notify_one();
}

void WorkerPool::work(const std::stop_token& stop) {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            // After a stop request this still returns true while tasks remain, so the queue is
            // drained before a worker exits.
            if (!m_ready.wait(lock, stop, [this] { return !m_tasks.empty(); })) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs without the lock, so a task may itself call submit().
        task();
    }
}

} // namespace tavrix::shell
