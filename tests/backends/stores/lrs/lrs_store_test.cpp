// The record store's statements: their JSON, the queue on disk, the sender
// that empties it, the store that fills it, and the credentials file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "backends/stores/fan_out_store.h"
#include "backends/stores/folder/folder_store.h"
#include "backends/stores/lrs/lrs_store.h"
#include "backends/stores/lrs/statement_queue.h"
#include "backends/stores/lrs/statement_sender.h"
#include "backends/stores/lrs/statements.h"

#include "support/harness.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Follows statements from their JSON through the queue on disk to the sender, with an in-memory
// record store taking the place of the network. Progress goes into the store under test, which
// writes statements to the queue's folder, and they are sent from another thread through the
// function the fake supplies. The fake's lists are therefore filled concurrently: tests wait on it
// under its mutex, then call finish() before checking the whole record. The remaining tests cover
// the credentials file, the addresses, and a save whose companion store fails.
TEST(StatementJson, StringsAreEscapedAndAlwaysUtf8) {
    const struct {
        std::string text, json;
    } cases[] = {
        {"ANNA", R"("ANNA")"},
        {R"(A"N\A)", R"("A\"N\\A")"},
        {"A\nB\tC\x01\x1f\x7f", R"("A\u000aB\u0009C\u0001\u001f\u007f")"},
        {std::string("A\0B", 3), R"("A\u0000B")"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},  // é € and an emoji
        {"A\xFF"
         "B",
         "\"A\xEF\xBF\xBD"
         "B\""},                                                       // a stray byte
        {"A\xC3", "\"A\xEF\xBF\xBD\""},                                // a sequence cut short
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // an overlong "/"
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

TEST(StatementJson, TimesDurationsAndIds) {
    EXPECT_EQ(iso_time(std::chrono::system_clock::time_point(1798952462345ms)), "2027-01-03T05:01:02.345Z");
    EXPECT_EQ(iso_duration(0ms), "PT0.00S");
    // Durations are rounded to hundredths of a second: 12.345 becomes 12.35, and 0.996 carries
    // over to a full 1.00. A negative duration, as from a clock set back, is held at zero.
    EXPECT_EQ(iso_duration(12345ms), "PT12.35S");
    EXPECT_EQ(iso_duration(996ms), "PT1.00S");
    EXPECT_EQ(iso_duration(-5ms), "PT0.00S");
    // The fixed 4 is the version digit of a random UUID, and the first digit of the fourth group
    // carries the variant, so it can only be 8, 9, a or b.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string a = random_uuid(), b = random_uuid();
    EXPECT_TRUE(std::regex_match(a, v4)) << a;
    EXPECT_NE(a, b);
}

// The registration is fixed here so that the expected JSON can be written out in full.
LrsRun run_of(const std::string& login) {
    return LrsRun{{"https://school.example.org", login, "OPB"}, "0f8fad5b-d9cb-469f-a165-70867728950e"};
}

TEST(StatementJson, ATextDoneIsAnsweredWithItsTurnsAndTheFewest) {
    LessonProgress p;
    p.text = 3;
    // The padding is deliberate: the statement must carry the title without its outer spaces.
    p.title = "  LESSON THREE ";
    const auto now = std::chrono::system_clock::time_point(1798952462345ms);
    // The scaled score is the fewest turns divided by the turns taken: 4 / 5 gives 0.8, 3 / 7 is
    // rounded to 0.4286, and 4 / 4 is written as 1 with no decimals.
    const struct {
        int turns, fewest;
        std::string scaled;
    } cases[] = {{5, 4, "0.8"}, {7, 3, "0.4286"}, {4, 4, "1"}};
    for (const auto& c : cases) {
        p.turns = c.turns;
        p.fewest_turns = c.fewest;
        // The quote and the control character in the login must be escaped in both places where it
        // appears, the actor's name and the account name behind the section code.
        const Statement s = text_statement(run_of("A\"N\x01"), p, 12345ms, now);
        // The whole text is compared, so the order of the fields counts too. Only the id is
        // random, and it is taken from the statement itself.
        EXPECT_EQ(
            s.json,
            "{\"id\":\"" + s.id +
                "\",\"timestamp\":\"2027-01-03T05:01:02.345Z\","
                R"("actor":{"objectType":"Agent","name":"A\"N\u0001","account":{"homePage":"https://school.example.org","name":"OPB/A\"N\u0001"}},)"
                R"("verb":{"id":"http://adlnet.gov/expapi/verbs/answered","display":{"en-US":"answered"}},)"
                R"("object":{"objectType":"Activity","id":"urn:korvela:au:lines-in-order/text/03","definition":{"name":{"en":"LESSON THREE"},)"
                R"("type":"http://adlnet.gov/expapi/activities/cmi.interaction","interactionType":"numeric"}},)"
                R"("result":{"score":{"scaled":)" +
                c.scaled + R"(},"response":")" + std::to_string(c.turns) +
                R"(","completion":true,"duration":"PT12.35S","extensions":{"urn:korvela:result:turns":)" +
                std::to_string(c.turns) + R"(,"urn:korvela:result:fewest-turns":)" + std::to_string(c.fewest) +
                R"(}},"context":{"registration":"0f8fad5b-d9cb-469f-a165-70867728950e","contextActivities":{)"
                R"("parent":[{"objectType":"Activity","id":"urn:korvela:au:lines-in-order"}],)"
                R"("grouping":[{"objectType":"Activity","id":"urn:korvela:course:lines-in-order"}]},)"
                R"("extensions":{"urn:korvela:context:section":"OPB"}}})");
    }
}

TEST(StatementJson, TheLessonsEndIsScoredThenCompleted) {
    const auto now = std::chrono::system_clock::now();
    const std::string scored = scored_statement(run_of("ANNA"), 73, now).json;
    EXPECT_NE(scored.find(R"("verb":{"id":"http://adlnet.gov/expapi/verbs/scored")"), std::string::npos) << scored;
    EXPECT_NE(scored.find(R"("object":{"objectType":"Activity","id":"urn:korvela:au:lines-in-order"})"),
              std::string::npos);
    // A score of 73 appears both raw, on the scale from 0 to 100, and scaled to 0.73.
    EXPECT_NE(scored.find(R"("result":{"score":{"scaled":0.73,"raw":73,"min":0,"max":100}})"), std::string::npos);
    // The object here is the lesson itself, so it has no parent to name, unlike the statement for
    // a single text.
    EXPECT_EQ(scored.find("parent"), std::string::npos);
    const std::string completed = completed_statement(run_of("ANNA"), 61000ms, now).json;
    // Seconds are not turned into minutes: 61000 ms stays PT61.00S.
    EXPECT_NE(completed.find(R"("result":{"completion":true,"duration":"PT61.00S"})"), std::string::npos) << completed;
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override { root = testing::fresh_directory(); }
    void TearDown() override { fs::remove_all(root); }
    // The error starts at -1, so the check also fails if the constructor leaves it alone. The
    // queue is returned as a unique_ptr because the store under test takes ownership of it.
    std::unique_ptr<StatementQueue> made(const std::string& folder) {
        int error = -1;
        auto queue = std::make_unique<StatementQueue>(folder, error);
        EXPECT_EQ(error, 0);
        return queue;
    }
    fs::path root;
};

TEST_F(Queue, StatementsWaitOldestFirstInAFolderOfTheirOwnersAlone) {
    EXPECT_EQ(statement_queue_folder("/home/anna", ""), "/home/anna/.local/state/korvela/statements");
    EXPECT_EQ(statement_queue_folder("/home/anna", "/state"), "/state/korvela/statements");
    // With no home folder and only a relative state folder there is no place for a queue, which is
    // told by an empty path.
    EXPECT_EQ(statement_queue_folder("", "relative"), "");

    const std::string folder = (root / "state" / "korvela" / "statements").string();
    auto queue = made(folder);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    // The mask removes the file type and leaves the permissions. Statements name pupils, so the
    // folder must be closed to everyone but its owner.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::vector<Statement> added;
    for (int i = 0; i < 3; ++i) {
        // The ids are random, so sorting by id alone would not reliably give the order of adding
        // that is checked below.
        added.push_back({random_uuid(), "{\"n\":" + std::to_string(i) + "}"});
        ASSERT_EQ(queue->add(added.back()), 0);
    }
    const std::vector<std::string> waiting = queue->waiting();
    ASSERT_EQ(waiting.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(StatementQueue::id_of(waiting[i]), added[i].id);
        EXPECT_EQ(queue->read(waiting[i]), added[i].json);
    }
    // Another program (the same user elsewhere) finds them too.
    EXPECT_EQ(made(folder)->waiting(), waiting);
    queue->remove(waiting[0]);
    // Setting aside moves the statement into the refused folder under its own name, with the
    // store's answer in a text file beside it. It no longer counts as waiting.
    queue->set_aside(waiting[1], "the record store answered 400: no verb");
    EXPECT_EQ(queue->waiting(), std::vector<std::string>{waiting[2]});
    EXPECT_EQ(queue->read(waiting[0]), std::nullopt);
    std::ifstream answer(folder + "/refused/" + waiting[1] + ".answer.txt");
    std::string said;
    std::getline(answer, said);
    EXPECT_EQ(said, "the record store answered 400: no verb");
    EXPECT_TRUE(fs::exists(folder + "/refused/" + waiting[1]));
}

TEST_F(Queue, AFolderThatCannotBeMadeIsSaid) {
    // A plain file stands where a parent folder is needed, so the folder cannot be made and the
    // constructor hands back the system's error number.
    std::ofstream(root / "file") << "x";
    int error = 0;
    StatementQueue queue((root / "file" / "statements").string(), error);
    EXPECT_EQ(error, ENOTDIR);
}

// A record store in memory, with answers to give, in order (then 204).
struct FakeStore {
    // Guards the members below once sending has begun, since put() runs on the sender's thread
    // while the test looks on.
    std::mutex mutex;
    std::condition_variable changed;
    // Used up from the front, one for each request.
    std::vector<long> answers;
    std::vector<std::pair<std::string, std::string>> tried;  // id, json
    std::vector<std::string> stored;
    bool hang = false;

    // The function keeps a pointer to this object, so the fake has to outlive the store that calls
    // it. The tests declare it first for that reason.
    PutStatement put() {
        return [this](const std::string& id, const std::string& json, const std::atomic<bool>& stop) {
            std::unique_lock lock(mutex);
            // Recorded before any answer is given, so a test can see that a request has begun even
            // if it never finishes.
            tried.emplace_back(id, json);
            // The lock is held until the function returns, so a woken test cannot look before the
            // answer has been settled and recorded.
            changed.notify_all();
            // Waiting on the condition releases the mutex, which lets the test go on reading. The
            // stop flag is looked at every 5 ms, and status 0 stands for no answer at all.
            if (hang) {
                while (!stop) changed.wait_for(lock, 5ms);
                return PutAnswer{0, "no answer from the record store: stopped"};
            }
            long status = 204;
            if (!answers.empty()) {
                status = answers.front();
                answers.erase(answers.begin());
            }
            // Only a 204 is recorded here. A 409 counts as taken for the sender, but does not
            // appear in this list.
            if (status == 204) stored.push_back(id);
            return PutAnswer{status, status == 204 ? "" : "the record store answered " + std::to_string(status)};
        };
    }
    // The predicate runs with the mutex held, so it must not lock it again. If the minute runs
    // out, the assertion leaves only this function and the calling test goes on.
    template <typename Predicate>
    void wait(Predicate predicate) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return predicate(); }));
    }
};

LessonProgress text_done(int text, int turns) {
    LessonProgress p;
    p.login_name = "ANNA";
    p.section_code = "OPB";
    p.text = text;
    p.turns = turns;
    p.fewest_turns = 3;
    p.score = 40;
    return p;
}

// Text number 0 means that no single text was finished, so this progress speaks for the lesson as
// a whole.
LessonProgress saved(int score) {
    LessonProgress p = text_done(0, 0);
    p.score = score;
    p.completed = true;
    return p;
}

// The 14 is the length of the marker searched for, so the result runs from just behind it to the
// closing quote: an address ending in /expapi/verbs/scored gives "scored".
std::string verb_of(const std::string& json) {
    const std::size_t at = json.find("/expapi/verbs/");
    return json.substr(at + 14, json.find('"', at) - at - 14);
}

TEST_F(Queue, TheStoreQueuesEachTextAndTheEndOnceARunAndTheSenderSendsThemInOrder) {
    FakeStore lrs;
    LrsStore store("https://school.example.org", made((root / "q").string()), lrs.put());
    // Saving a file succeeds but queues nothing, as the list of verbs below shows.
    EXPECT_TRUE(store.save("!BANNA.QX1", "bytes", nullptr));
    store.progress(text_done(1, 5));
    store.progress(text_done(2, 3));
    store.progress(saved(70));
    store.progress(saved(70));  // saved again: nothing new
    store.progress(saved(75));  // a score that changed is sent again, but completed once
    store.progress(saved(0));
    LessonProgress nobody = saved(0);
    nobody.login_name.clear();
    store.progress(nobody);  // nobody signed in: nothing
    store.run_started();
    store.progress(saved(0));  // the next run: its own end
    // Two texts give two statements and the first save gives scored and completed. The scores 75
    // and 0 add one each, and the new run's save adds two more, which makes eight.
    lrs.wait([&] { return lrs.stored.size() >= 8; });
    // The result is the number of statements still waiting when the time is up, so 0 means that
    // all of them have left the queue.
    EXPECT_EQ(store.finish(1s), 0u);
    std::vector<std::string> verbs;
    for (const auto& [id, json] : lrs.tried) verbs.push_back(verb_of(json));
    EXPECT_EQ(verbs, (std::vector<std::string>{"answered", "answered", "scored", "completed", "scored", "scored",
                                               "scored", "completed"}));
    // The 54 characters are the quoted key, the colon, the quoted UUID of 36 characters and the
    // comma after it.
    const auto registration = [](const std::string& json) { return json.substr(json.find("\"registration\""), 54); };
    EXPECT_EQ(registration(lrs.tried[0].second), registration(lrs.tried[5].second));
    // run_started() comes between these two, so the later statement belongs to a new registration.
    EXPECT_NE(registration(lrs.tried[0].second), registration(lrs.tried[7].second));
    EXPECT_TRUE(store.problem().empty());
}

TEST_F(Queue, AStatementLeavesTheQueueOnlyOnceTheStoreHasIt) {
    FakeStore lrs;
    // Not up, a server's failure, a sign-in refused, then taken: tried
    // again each time under the same id; 409 (there already) counts as
    // taken; 400 (never, as it is) is set aside and the rest go on.
    lrs.answers = {0, 503, 401, 204, 409, 400};
    const std::string folder = (root / "q").string();
    LrsStore store("https://school.example.org", made(folder), lrs.put());
    store.progress(text_done(1, 5));
    store.progress(text_done(2, 4));
    store.progress(text_done(3, 3));
    store.progress(text_done(4, 3));
    // The two are the first statement and the fourth, since the fake does not list the 409 as
    // stored.
    lrs.wait([&] { return lrs.stored.size() >= 2; });
    EXPECT_EQ(store.finish(10s), 0u);
    // Four statements take seven requests: the first needs four (0, 503, 401, 204), the second
    // gets 409, the third gets 400, and the fourth meets the fake's usual 204 once the list is
    // used up.
    ASSERT_EQ(lrs.tried.size(), 7u);
    // Id and JSON are compared together, so the timestamp may not be renewed for another try.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(lrs.tried[i], lrs.tried[0]);  // the same statement, byte for byte
    EXPECT_NE(lrs.tried[4].first, lrs.tried[0].first);
    EXPECT_EQ(store.set_aside(), 1u);
    EXPECT_TRUE(fs::exists(folder + "/refused"));
    EXPECT_EQ(lrs.stored, (std::vector<std::string>{lrs.tried[0].first, lrs.tried[6].first}));
}

TEST_F(Queue, AStoreThatNeverAnswersHoldsUpNeitherTheLessonNorItsEnd) {
    FakeStore lrs;
    lrs.hang = true;
    const std::string folder = (root / "q").string();
    {
        LrsStore store("https://school.example.org", made(folder), lrs.put());
        const auto before = std::chrono::steady_clock::now();
        store.progress(text_done(1, 5));
        store.progress(saved(70));
        // Makes sure the first request is already hanging before more is queued.
        lrs.wait([&] { return !lrs.tried.empty(); });
        // Queued while the first request hangs.
        store.progress(text_done(2, 5));
        // The four are the first text, scored and completed from the save, and the second text.
        // The request that hangs still counts, because nothing has confirmed it.
        EXPECT_EQ(store.finish(50ms), 4u);
        // A generous limit for a slow machine, yet still far from waiting for an answer that never
        // comes.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    }
    // The next start sends what waited, under the same ids.
    FakeStore up;
    // No progress is reported to this store: what it sends can only come from the folder the first
    // one left behind. The block above has ended that store, so the two never share the folder.
    LrsStore next("https://school.example.org", made(folder), up.put());
    up.wait([&] { return up.stored.size() >= 4; });
    EXPECT_EQ(next.finish(1s), 0u);
    EXPECT_EQ(up.tried[0].first, lrs.tried[0].first);
    EXPECT_EQ(up.stored.size(), 4u);
}

TEST_F(Queue, TheCredentialsFileIsItsOwnersAloneAndKeyColonSecret) {
    // The mode is set after writing, because a new file's mode depends on the umask and a
    // rewritten file keeps its old one. The owner can write in every mode used here, so the same
    // path can be filled again.
    const auto file = [&](const std::string& text, mode_t mode) {
        const std::string path = (root / "credentials").string();
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    };
    std::string error;
    // Comment lines are skipped and the split is at the first colon, so the secret may contain
    // colons and quotes. The carriage return is not part of it.
    auto read = read_lrs_credentials(file("# the room's key\nroom-key:se:cr\"et\r\n", 0600), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->key, "room-key");
    EXPECT_EQ(read->secret, "se:cr\"et");
    // The modes let the group and others read, the group alone read, and others write. One such
    // permission is enough for a refusal.
    for (const mode_t mode : {0644, 0640, 0602}) {
        error.clear();
        EXPECT_FALSE(read_lrs_credentials(file("room-key:hunter2\n", mode), error));
        EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
        // The message may end up on a screen or in a log, so it must not repeat the secret.
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
    // No colon, an empty key, and no entry at all. In the first, the lone word may be the secret
    // itself, so the message must not quote the line.
    for (const std::string text : {"hunter2\n", ":hunter2\n", "\n# nothing\n"}) {
        error.clear();
        EXPECT_FALSE(read_lrs_credentials(file(text, 0600), error));
        EXPECT_NE(error.find("KEY:SECRET"), std::string::npos) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
    EXPECT_FALSE(read_lrs_credentials((root / "none").string(), error));
    EXPECT_FALSE(read_lrs_credentials(root.string(), error));
    // A FIFO is refused at once, not waited on.
    const std::string fifo = (root / "fifo").string();
    // The mode is one that would be accepted, so the refusal can only come from the kind of file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(read_lrs_credentials(fifo, error));
    EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
}

// A store beside the folder that takes each file but cannot queue what it
// is told (a full disk in the user's home, say).
struct CannotQueue : RecordStore {
    bool save(std::string_view, std::string_view, const NameJudge&) override { return true; }
    std::string location(std::string_view) const override { return "/home/anna/.local/state/korvela/statements"; }
    // Thrown where the statement would be queued, after save() has already reported success. The
    // number comes back in the message on the screen below.
    void progress(const LessonProgress&) override { throw ScoreFileError{61}; }
};

TEST(BesideTheFolder, AStatementThatCannotBeQueuedLeavesTheSaveASave) {
    testing::Harness h;
    // The folder store does the real saving, and the failing one beside it is told of the same
    // progress.
    h.use_store(std::make_unique<FanOutStore>(std::make_unique<FolderStore>(h.directory().string()),
                                              std::make_unique<CannotQueue>()));
    h.sign_in("ANNA", "OPB");
    h.f10().line("");
    // Saved, and this run's: "4" a minute later replaces it rather than
    // keep it as an earlier run's.
    h.when_row(5, "TEACHER'S MENU").then([](testing::Harness& s) {
        LocalTime later = s.backend().local_time();
        later.minute += 1;
        s.backend().set_local_time(later);
    });
    h.line("4");
    h.when_row(22, "SAVING SCORES").when_row(5, "TEACHER'S MENU").then([](testing::Harness& s) {
        // The student is told of the failure by its number and meaning, though the score file
        // itself was written.
        EXPECT_EQ(s.row(23), "NOT SAVED AGAIN: Error 61 disk full");
    });
    h.line("1");
    EXPECT_EQ(h.run(), 0);
    // The score file is there and filled in, so the companion's failure did not undo the folder's
    // save.
    EXPECT_NE(h.score_file("!BANNA.QX1").find("OVERALL SCORES FOR ANNA:  0"), std::string::npos);
    // An "earlier" folder would mean that the second save took the first for another run's file
    // and kept it.
    EXPECT_FALSE(fs::exists(h.directory() / "earlier"));
}

TEST(LrsAddresses, OnlyWebAddressesAreEndpoints) {
    for (const std::string good : {"http://127.0.0.1:8080/xAPI/", "https://lrs.example.org/xapi"})
        EXPECT_TRUE(is_web_address(good));
    // Refused are an empty text, other schemes, an address without a host, and one with a space in
    // it.
    for (const std::string bad : {"", "ftp://lrs.example.org/", "https:///xapi", "file:///etc/passwd", "https://a b/"})
        EXPECT_FALSE(is_web_address(bad)) << bad;
    // Exactly one slash joins the two parts, whether or not the endpoint ends in one.
    EXPECT_EQ(statements_url("https://lrs.example.org/xapi"), "https://lrs.example.org/xapi/statements");
    EXPECT_EQ(statements_url("https://lrs.example.org/xapi/"), "https://lrs.example.org/xapi/statements");
}

}  // namespace
}  // namespace korvela
