#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "backends/stores/lrs/statement_queue.h"

// Sends what waits in the queue to the record store, on a thread of its
// own that touches nothing but the queue's folder and the network: the
// lesson's thread only adds files and wakes it, so no key ever waits for
// the network.  One statement a request, oldest first, each under its own
// id (PUT ?statementId=), so that a request tried again after an answer
// that was lost stores nothing twice.  A statement leaves the queue only
// once the store answered 2xx, or 409 (it holds that id already); a store
// that does not answer, or answers otherwise, is tried again later and
// later (a quarter of a second, doubled, up to half a minute).

namespace korvela {

// What a request came to: the HTTP status, or 0 when no answer came; and,
// when it is not a success, a few words for the teacher.
struct PutAnswer {
    long status = 0;
    std::string why;
};
// Sends one statement; `stop` set means return at once.
using PutStatement =
    std::function<PutAnswer(const std::string& id, const std::string& json, const std::atomic<bool>& stop)>;

class StatementSender {
public:
    StatementSender(StatementQueue& queue, PutStatement put);
    ~StatementSender();
    StatementSender(const StatementSender&) = delete;
    StatementSender& operator=(const StatementSender&) = delete;

    // Something was added to the queue.
    void wake();

    // The program ends: waits up to `grace` for the queue to empty while the
    // store takes what it is sent, then stops (a request under way is
    // abandoned; its statement stays queued).  How many statements wait.
    std::size_t finish(std::chrono::milliseconds grace);

    // Why the last request failed; empty once one succeeded.
    std::string problem() const;
    std::size_t sent() const { return sent_; }
    std::size_t set_aside() const { return set_aside_; }

private:
    void run();
    // One pass over the queue: false when a request failed.
    bool send_waiting();

    StatementQueue& queue_;
    PutStatement put_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool idle_ = false;  // the last pass found the queue empty or failed
    std::atomic<bool> stop_{false};
    std::string problem_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<std::size_t> set_aside_{0};
    std::thread thread_;
};

// A request over HTTP(S) with libcurl: PUT `statements_url`?statementId=ID
// with Basic authentication from `key` and `secret`, and xAPI 1.0.3.
// Nothing, with `error` set, where libcurl cannot be loaded.  Called before
// any sender's thread starts.
PutStatement curl_put(const std::string& statements_url, const std::string& key, const std::string& secret,
                      std::string& error);

}  // namespace korvela
