#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "backends/stores/lrs/statement_queue.h"
#include "backends/stores/lrs/statement_sender.h"
#include "backends/stores/lrs/statements.h"
#include "record/record_store.h"

// The lesson's progress as xAPI statements for a learning record store, for
// a room whose settings name one: beside the score files, never instead of
// them (the folder's store comes first in a fan-out store).  Each text done
// and each save queue their statements on disk and return; a thread sends
// them (StatementSender).  The store keeps no file: a save is always taken.

namespace korvela {

// The key and secret of the credentials file: one line KEY:SECRET.
struct LrsCredentials {
    std::string key;
    std::string secret;
};

// The file's credentials, or nothing with `error` set: it must be a regular
// file of the user's own that nobody else may read or write (as ssh wants
// of a key), holding KEY:SECRET.  Nothing of what it holds is in `error`.
std::optional<LrsCredentials> read_lrs_credentials(const std::string& file, std::string& error);

// Whether `url` is an http or https address with a host.
bool is_web_address(const std::string& url);

// The statements resource under an endpoint: "https://lrs.example/xapi/"
// gives "https://lrs.example/xapi/statements".
std::string statements_url(std::string endpoint);

class LrsStore : public RecordStore {
public:
    // Statements about learners with an account on `home_page`, queued in
    // `queue`, sent with `put`.
    LrsStore(std::string home_page, std::unique_ptr<StatementQueue> queue, PutStatement put);

    bool save(std::string_view name, std::string_view bytes, const NameJudge& judge) override;
    std::string location(std::string_view name) const override;
    void progress(const LessonProgress& progress) override;
    void run_started() override;

    // The program ends: what the store takes within `grace` is sent, the
    // rest waits for the next start.  How many statements wait.
    std::size_t finish(std::chrono::milliseconds grace) { return sender_.finish(grace); }
    std::string problem() const { return sender_.problem(); }
    std::size_t set_aside() const { return sender_.set_aside(); }
    const std::string& queue_folder() const { return queue_->folder(); }

private:
    std::unique_ptr<StatementQueue> queue_;
    StatementSender sender_;
    LrsRun run_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_text_;
    std::optional<int> scored_;  // the score last sent in this run
    bool completed_ = false;
};

}  // namespace korvela

namespace korvela {

struct Settings;

// The store the settings name (lrs-endpoint, lrs-credentials, lrs-homepage),
// queuing in `queue_folder`; nothing when they name none.  Nothing, with
// `error` set, when they name one that cannot be used: a lesson whose
// statements would go nowhere is not started.
std::unique_ptr<LrsStore> lrs_store_from_settings(const Settings& settings, const std::string& queue_folder,
                                                  std::string& error);

}  // namespace korvela
