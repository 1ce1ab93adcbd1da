/*
 * Empties the queue from a thread of its own and makes the HTTP requests through a libcurl loaded
 * at run time. run() alternates between a pass over the queue and a wait, whose length depends on
 * how the pass ended. The mutex guards the wake and idle flags and the last problem, and is not
 * held during a request. The stop flag is atomic because a request under way reads it too.
 * curl_put() has to be called before a sender is made, since it starts libcurl.
 */
#include "backends/stores/lrs/statement_sender.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <memory>

namespace korvela {

namespace {

constexpr std::chrono::milliseconds first_delay{250};
// Failed passes wait 250, 500, 1000 ms and so on to 16000, then 30000 instead of 32000.
constexpr std::chrono::milliseconds longest_delay{30000};
// Now and then the queue is looked at again with nothing added: a program
// of the same user elsewhere may have left statements in it.
constexpr std::chrono::seconds idle_look{60};

}  // namespace

StatementSender::StatementSender(StatementQueue& queue, PutStatement put) : queue_(queue), put_(std::move(put)) {
    // The thread takes no signal: the lesson's handlers (a terminal
    // resized or left, a display lost) run on the lesson's thread.
    sigset_t all, before;
    // A new thread inherits the signal mask of the one that makes it, so the signals are blocked
    // before and the old mask is put back after. Blocking them inside run() would leave a moment
    // in which the thread could take one.
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    thread_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// A std::thread destroyed while still joinable ends the program, so an owner that never called
// finish() is covered here.
StatementSender::~StatementSender() {
    if (thread_.joinable()) finish(std::chrono::milliseconds(0));
}

// The flag outlives the notification: a wake during a pass is seen when the pass ends, and the
// next one starts without sleeping.
void StatementSender::wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
}

// A failed pass counts as idle too, so with no wake pending a store that is down does not use up
// the grace.
std::size_t StatementSender::finish(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, grace, [this] { return idle_ && !woken_; });
    // Set under the mutex, so the thread cannot miss it between testing its condition and falling
    // asleep.
    stop_ = true;
    changed_.notify_all();
    // The thread needs the mutex to leave its wait; joining with it held would hang.
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    return queue_.waiting().size();
}

std::string StatementSender::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

void StatementSender::run() {
    std::chrono::milliseconds delay{0};
    while (!stop_) {
        const bool sent = send_waiting();
        delay = sent ? std::chrono::milliseconds(0) : std::min(delay.count() ? delay * 2 : first_delay, longest_delay);
        std::unique_lock lock(mutex_);
        idle_ = true;
        changed_.notify_all();
        // After a good pass a wake ends the wait. After a failed one only stopping does, so new
        // statements do not cut the delay short.
        if (sent)
            changed_.wait_for(lock, idle_look, [this] { return woken_ || stop_; });
        else
            changed_.wait_for(lock, delay, [this] { return stop_.load(); });
        // Cleared before the next pass lists the queue: a file added after that listing sets the
        // flag again and gets a pass of its own.
        woken_ = false;
        idle_ = false;
    }
}

// Works through the names as listed at the start; later files wait for the next pass. A stop
// returns true, which does no harm as run() then leaves its loop.
bool StatementSender::send_waiting() {
    for (const std::string& file : queue_.waiting()) {
        if (stop_) return true;
        const std::optional<std::string> json = queue_.read(file);
        if (!json) continue;  // sent by another program
        const PutAnswer answer = put_(StatementQueue::id_of(file), *json, stop_);
        if ((answer.status >= 200 && answer.status < 300) || answer.status == 409) {
            queue_.remove(file);
            ++sent_;
            std::lock_guard lock(mutex_);
            problem_.clear();
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            problem_ = answer.why;
        }
        // The store will never take this one as it is: kept apart, not
        // tried again, and the rest go on.
        if (answer.status == 400) {
            queue_.set_aside(file, answer.why);
            ++set_aside_;
            continue;
        }
        // No answer, or a status such as 401 or 500, would likely meet the next statement as well,
        // so the pass ends and this file stays first in line.
        return false;
    }
    return true;
}

namespace {

constexpr const char* curl_library = "libcurl.so.4";

// libcurl, opened when a record store is named: linked in, its libraries
// (TLS, and more) would be loaded, and held in memory, by every lesson.
struct CurlCalls {
    // decltype takes just the type from curl's header; nothing is called, so the program needs no
    // link to the library.
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) init;
    decltype(&curl_easy_reset) reset;
    decltype(&curl_easy_setopt) setopt;
    decltype(&curl_easy_perform) perform;
    decltype(&curl_easy_getinfo) getinfo;
    decltype(&curl_easy_cleanup) cleanup;
    decltype(&curl_easy_strerror) strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

template <typename Call>
bool take(void* library, const char* name, Call& call) {
    call = reinterpret_cast<Call>(::dlsym(library, name));
    return call != nullptr;
}

// Opened once, and kept to the end; nothing with `error` set.
const CurlCalls* curl_calls(std::string& error) {
    static CurlCalls calls{};
    static std::string failed;
    // Runs on the first call only. The outcome and its message are static, so later calls get the
    // same answer without loading again.
    static const bool opened = [] {
        void* library = ::dlopen(curl_library, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // dlerror() clears its message when read and may return null, so it is called once and
            // kept.
            const char* why = ::dlerror();
            failed = std::string("cannot load ") + curl_library + " (Debian's package libcurl4): " + (why ? why : "");
            return false;
        }
        if (!(take(library, "curl_global_init", calls.global_init) && take(library, "curl_easy_init", calls.init) &&
              take(library, "curl_easy_reset", calls.reset) && take(library, "curl_easy_setopt", calls.setopt) &&
              take(library, "curl_easy_perform", calls.perform) && take(library, "curl_easy_getinfo", calls.getinfo) &&
              take(library, "curl_easy_cleanup", calls.cleanup) &&
              take(library, "curl_easy_strerror", calls.strerror) &&
              take(library, "curl_slist_append", calls.slist_append) &&
              take(library, "curl_slist_free_all", calls.slist_free_all))) {
            failed = std::string(curl_library) + " lacks the calls korvela makes";
            return false;
        }
        // Before any thread: libcurl's start is not safe beside another.
        if (calls.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            failed = std::string(curl_library) + " did not start";
            return false;
        }
        return true;
    }();
    if (!opened) error = failed;
    return opened ? &calls : nullptr;
}

// Owns the handle, so a copy made while one is open would clean it up twice. It is therefore
// shared by pointer, and the temporary it is built from still has a null handle.
struct Curl {
    const CurlCalls* calls;
    CURL* handle = nullptr;
    ~Curl() {
        if (handle) calls->cleanup(handle);
    }
};

// Keeps at most 2000 bytes but reports all as taken, because libcurl fails a transfer when fewer
// are returned. With 1990 held and 100 arriving, 10 are kept and 100 returned.
std::size_t keep_some(char* data, std::size_t size, std::size_t count, void* to) {
    std::string& body = *static_cast<std::string*>(to);
    body.append(data, std::min(size * count, body.size() < 2000 ? 2000 - body.size() : 0));
    return size * count;
}

// A store's answer as the teacher is told it: one line of printable text,
// whatever the server sent (it reaches a terminal).
std::string printable(std::string_view body) {
    std::string out;
    // Without the cast a signed char from 0x80 up would be negative and become a space, spoiling
    // UTF-8 text.
    for (const char c : body.substr(0, 300)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return out;
}

// A result other than 0 makes libcurl abandon the transfer, which the sender sees as status 0.
int stop_asked(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

PutStatement curl_put(const std::string& statements_url, const std::string& key, const std::string& secret,
                      std::string& error) {
    const CurlCalls* calls = curl_calls(error);
    if (!calls) return nullptr;
    // std::function needs something it can copy, so the copies share one handle. It is opened at
    // the first request and used again for the later ones.
    auto curl = std::make_shared<Curl>(Curl{calls});
    return [curl, statements_url, key, secret](const std::string& id, const std::string& json,
                                               const std::atomic<bool>& stop) -> PutAnswer {
        const CurlCalls& call = *curl->calls;
        if (!curl->handle) curl->handle = call.init();
        CURL* c = curl->handle;
        if (!c) return {0, "the network library did not start"};
        // Clears the options of the last request but keeps open connections for the next.
        call.reset(c);
        const std::string url = statements_url + "?statementId=" + id;
        std::string body;
        struct curl_slist* headers = nullptr;
        headers = call.slist_append(headers, "Content-Type: application/json");
        headers = call.slist_append(headers, "X-Experience-API-Version: 1.0.3");
        call.setopt(c, CURLOPT_URL, url.c_str());
        call.setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        call.setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
        // libcurl does not copy this body; `json` has to live until perform() returns. The option
        // alone would mean POST, hence the PUT set above.
        call.setopt(c, CURLOPT_POSTFIELDS, json.data());
        call.setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
        call.setopt(c, CURLOPT_HTTPHEADER, headers);
        call.setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        call.setopt(c, CURLOPT_USERNAME, key.c_str());
        call.setopt(c, CURLOPT_PASSWORD, secret.c_str());
        // Keeps libcurl from using signals for its timeouts, which is not safe with several
        // threads. The L matters: setopt is variadic and converts nothing.
        call.setopt(c, CURLOPT_NOSIGNAL, 1L);
        call.setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
        call.setopt(c, CURLOPT_TIMEOUT, 30L);
        call.setopt(c, CURLOPT_WRITEFUNCTION, keep_some);
        call.setopt(c, CURLOPT_WRITEDATA, &body);
        // The progress callback is off by default; without this line stop_asked() would not be
        // called.
        call.setopt(c, CURLOPT_NOPROGRESS, 0L);
        call.setopt(c, CURLOPT_XFERINFOFUNCTION, stop_asked);
        call.setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
        const CURLcode done = call.perform(c);
        // The list may be freed only after perform(), as libcurl uses it without copying.
        call.slist_free_all(headers);
        if (done != CURLE_OK) return {0, std::string("no answer from the record store: ") + call.strerror(done)};
        long status = 0;
        call.getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        PutAnswer answer{status, {}};
        // 204 and 409 leave `why` empty; a 500 with the body "busy" gives "the record store
        // answered 500: busy".
        if (status < 200 || (status >= 300 && status != 409)) {
            answer.why = "the record store answered " + std::to_string(status);
            if (status == 401 || status == 403)
                answer.why += " (it does not take the key and secret of the credentials file)";
            else if (!body.empty())
                answer.why += ": " + printable(body);
        }
        return answer;
    };
}

}  // namespace korvela
