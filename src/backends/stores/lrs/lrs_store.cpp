/*
 * Turns a lesson's progress into statements that wait on disk, and builds the store doing this
 * from the settings. The builder checks the settings, reads the credentials, makes the queue's
 * folder and loads the network library, in that order, and the first step that fails ends it with
 * a message. After that progress() only writes files and wakes the sender, whose own thread does
 * the sending. What has been said in the current run is kept in members that run_started() sets
 * back, so a second run reports its score and its end anew.
 */
#include "backends/stores/lrs/lrs_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "backends/stores/folder/settings.h"
#include "console/error_numbers.h"

namespace korvela {

namespace {

// Whole milliseconds, cut and not rounded: 1999.9 ms gives 1999. The steady clock keeps a change
// of the machine's time out of the durations.
std::chrono::milliseconds since(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - then);
}

}  // namespace

// Opens first, then asks the open descriptor for type, owner and mode, and reads only when all
// three are right. O_NONBLOCK keeps the open itself from hanging on a pipe that has no writer.
std::optional<LrsCredentials> read_lrs_credentials(const std::string& file, std::string& error) {
    // What is checked is what is read: the file as opened.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        error = "cannot read the credentials file '" + file + "': " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // Every refusal after the open goes through here, so the descriptor is closed each time. The
    // message is put together by the caller before close() runs, so an errno in it is still that
    // of the failure.
    const auto refused = [&](std::string why) {
        ::close(fd);
        error = std::move(why);
        return std::nullopt;
    };
    if (!S_ISREG(status.st_mode)) return refused("the credentials file '" + file + "' is not a file");
    if (status.st_uid != ::geteuid())
        return refused("the credentials file '" + file +
                       "' is not this user's own: it must belong to the user who runs korvela");
    // 077 covers all rights of group and others: 0640 & 077 is 040 and is refused, while 0600 and
    // 0400 give 0 and pass.
    if ((status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return refused("the credentials file '" + file + "' may be read or changed by others (mode " + mode +
                       "); make it its owner's alone: chmod 600 '" + file + "'");
    }
    char chunk[4096];
    // Stops at the end of the file or once 65536 bytes are held, so a huge file cannot fill the
    // memory. A read broken off by a signal is tried again.
    for (ssize_t got; bytes.size() < 65536 && (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused("cannot read the credentials file '" + file + "': " + std::strerror(errno));
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    std::istringstream in(bytes);
    std::string line;
    // The first line that is neither blank nor a # line counts, and later ones are not looked at.
    // Blanks at its end are cut, so a secret cannot end in a space.
    for (std::string text; std::getline(in, text);) {
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
        if (text.empty() || text.front() == '#') continue;
        line = text;
        break;
    }
    // Split at the first colon, so the secret may hold more of them: "ab:c:d" gives the key "ab"
    // and the secret "c:d".
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
        error = "the credentials file '" + file +
                "' must hold one line KEY:SECRET (the record store's key, a colon, its secret)";
        return std::nullopt;
    }
    return LrsCredentials{line.substr(0, colon), line.substr(colon + 1)};
}

bool is_web_address(const std::string& url) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (url.starts_with(scheme)) {
            const std::string_view rest = std::string_view(url).substr(scheme.size());
            const std::size_t host = rest.find_first_of("/?#");
            return host != 0 && rest.find_first_of(" \t\r\n") == std::string_view::npos;
        }
    }
    return false;
}

std::string statements_url(std::string endpoint) {
    if (!endpoint.ends_with("/")) endpoint += "/";
    return endpoint + "statements";
}

// The queue is declared before the sender, so it exists when the sender's thread starts and is
// destroyed only after that thread has been joined. `queue` must not be null.
LrsStore::LrsStore(std::string home_page, std::unique_ptr<StatementQueue> queue, PutStatement put)
    : queue_(std::move(queue)), sender_(*queue_, std::move(put)) {
    run_.learner.home_page = std::move(home_page);
    run_started();
}

bool LrsStore::save(std::string_view, std::string_view, const NameJudge&) { return true; }

std::string LrsStore::location(std::string_view) const { return queue_->folder(); }

void LrsStore::run_started() {
    run_.registration = random_uuid();
    started_ = last_text_ = std::chrono::steady_clock::now();
    scored_.reset();
    completed_ = false;
}

// Throws ScoreFileError when a statement cannot be queued. Each member that remembers what was
// said is set only after its add() returned, so a statement that failed is not taken as said.
void LrsStore::progress(const LessonProgress& progress) {
    if (progress.login_name.empty()) return;  // nobody to say it of
    run_.learner.login_name = progress.login_name;
    run_.learner.section_code = progress.section_code;
    // One wall-clock time for all statements of this call; the durations come from the steady
    // clock instead.
    const auto now = std::chrono::system_clock::now();
    const auto add = [this](const Statement& statement) {
        if (const int error = queue_->add(statement)) {
            sender_.wake();  // what was queued before goes all the same
            throw ScoreFileError{error_number_for_errno(error)};
        }
    };
    // As the page does: each text as it is done; the score once the lesson
    // is complete, again only when it changed; completed once a run, when
    // the lesson ends.
    if (progress.text > 0) {
        add(text_statement(run_, progress, since(last_text_), now));
        last_text_ = std::chrono::steady_clock::now();
    }
    // Scores of 80, 80 and 85 in one run give two statements, for the first 80 and for the 85.
    if (progress.completed && scored_ != progress.score) {
        add(scored_statement(run_, progress.score, now));
        scored_ = progress.score;
    }
    // A call that reports a text never ends the run, even with the lesson complete; the end is
    // taken from a call with text 0.
    if (progress.completed && progress.text == 0 && !completed_) {
        add(completed_statement(run_, since(started_), now));
        completed_ = true;
    }
    sender_.wake();
}

}  // namespace korvela

namespace korvela {

// A null result has two meanings, told apart by `error`: left as it was when no setting names a
// store, set when one is named but cannot be used.
std::unique_ptr<LrsStore> lrs_store_from_settings(const Settings& settings, const std::string& queue_folder,
                                                  std::string& error) {
    const auto& endpoint = settings.lrs_endpoint;
    const auto& credentials_file = settings.lrs_credentials;
    const auto& home_page = settings.lrs_home_page;
    if (!endpoint && !credentials_file && !home_page) return nullptr;
    const std::string lead = "the settings name a learning record store, but ";
    if (!endpoint || !credentials_file || !home_page) {
        error = lead + "not its " +
                (!endpoint           ? "endpoint (lrs-endpoint = https://...)"
                 : !credentials_file ? "credentials file (lrs-credentials = FILE)"
                                     : "learners' home page (lrs-homepage = https://...)");
        return nullptr;
    }
    if (!is_web_address(*endpoint)) {
        error = lead + "its endpoint '" + *endpoint + "' is not an http:// or https:// address";
        return nullptr;
    }
    if (!is_web_address(*home_page)) {
        error = lead + "the learners' home page '" + *home_page + "' is not an http:// or https:// address";
        return nullptr;
    }
    const std::optional<LrsCredentials> credentials = read_lrs_credentials(*credentials_file, error);
    if (!credentials) return nullptr;
    if (queue_folder.empty()) {
        error = "cannot keep the statements for the learning record store: HOME is not set";
        return nullptr;
    }
    int made = 0;
    // The constructor reports through `made` and not by throwing, so it must be looked at before
    // the queue is used.
    auto queue = std::make_unique<StatementQueue>(queue_folder, made);
    if (made != 0) {
        error = "cannot keep the statements for the learning record store in '" + queue_folder +
                "': " + std::strerror(made);
        return nullptr;
    }
    // Must come before the LrsStore is made: this starts libcurl, which has to happen before the
    // sender's thread exists.
    PutStatement put = curl_put(statements_url(*endpoint), credentials->key, credentials->secret, error);
    if (!put) {
        error = lead + "korvela cannot send to it: " + error;
        return nullptr;
    }
    return std::make_unique<LrsStore>(*home_page, std::move(queue), std::move(put));
}

}  // namespace korvela
