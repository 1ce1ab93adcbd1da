// One record to two stores: the first decides, the second's refusal is
// told, never dropped.

#include "backends/stores/fan_out_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/stores/folder/folder_store.h"
#include "console/error_numbers.h"
#include "record/records.h"
#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

// A store that keeps what it is given, or refuses as told.
struct Kept {
    std::vector<std::string> saves;  // "name=bytes"
    std::vector<LessonProgress> told;
};

class FakeStore : public RecordStore {
public:
    enum class Answer { take, name_taken, fail };
    // The test holds the same Kept as the store, because the store itself is moved into the
    // FanOutStore and can't be asked afterwards.
    FakeStore(std::string where, Answer answer, std::shared_ptr<Kept> kept, bool one_learner = false)
        : where_(std::move(where)), answer_(answer), kept_(std::move(kept)), one_learner_(one_learner) {}

    bool save(std::string_view name, std::string_view bytes, const NameJudge&) override {
        // Throws before anything is kept, so the size of saves counts just the saves that
        // succeeded.
        if (answer_ == Answer::fail) throw ScoreFileError{error_number::device_failure};
        // A taken name is an answer, not a failure: false comes back and nothing is thrown. It
        // matters to save alone; progress treats name_taken like take.
        if (answer_ == Answer::name_taken) return false;
        kept_->saves.push_back(std::string(name) + "=" + std::string(bytes));
        return true;
    }
    // The store's own prefix is in the path, so a location in a result shows which of the two
    // stores it came from.
    std::string location(std::string_view name) const override { return where_ + "/" + std::string(name); }
    void progress(const LessonProgress& progress) override {
        if (answer_ == Answer::fail) throw ScoreFileError{error_number::device_failure};
        kept_->told.push_back(progress);
    }
    bool one_learner() const override { return one_learner_; }

private:
    std::string where_;
    Answer answer_;
    std::shared_ptr<Kept> kept_;
    bool one_learner_;
};

using Answer = FakeStore::Answer;

// Finds any name free. FakeStore never calls its judge, so in these tests the outcome rests on
// Answer alone.
Standing any_name(std::string_view, const std::optional<std::string>&) { return {Standing::Kind::free, {}}; }

TEST(FanOutStore, TheFirstDecidesAndTheSecondsRefusalIsThrownNeverDropped) {
    struct Case {
        const char* what;
        Answer first, second;
        const char* outcome;  // "saved", "taken", "first failed", "second failed"
        std::size_t first_saves, second_saves;
        int error;  // of a failure
    };
    // Error 57 is what FakeStore throws. The 75 in the last row is not thrown by the fake, which
    // just returns false: FanOutStore has to turn that refusal into a SecondStoreFailed, since the
    // first store already holds the record and "taken" would send the caller to another name.
    const Case cases[] = {
        {"both take it", Answer::take, Answer::take, "saved", 1, 1, 0},
        {"the first fails: the second is not asked", Answer::fail, Answer::take, "first failed", 0, 0, 57},
        {"the name is someone else's in the first", Answer::name_taken, Answer::take, "taken", 0, 0, 0},
        {"the second fails: saved in the first", Answer::take, Answer::fail, "second failed", 1, 0, 57},
        {"the name is someone else's in the second", Answer::take, Answer::name_taken, "second failed", 1, 0, 75},
    };
    for (const Case& c : cases) {
        // New records for each case, so the counts below start from zero.
        auto first = std::make_shared<Kept>(), second = std::make_shared<Kept>();
        FanOutStore store(std::make_unique<FakeStore>("/class", c.first, first),
                          std::make_unique<FakeStore>("platform", c.second, second));
        std::string outcome;
        int error = 0;
        try {
            outcome = store.save("!BANNA.QX1", "BYTES", any_name) ? "saved" : "taken";
        } catch (const ScoreFileError& e) {
            // The exception's type tells which store failed. The order matters too: were
            // SecondStoreFailed derived from ScoreFileError, this handler would catch it and the
            // last two cases would not match.
            outcome = "first failed";
            error = e.error_number;
        } catch (const SecondStoreFailed& e) {
            outcome = "second failed";
            error = e.error_number;
            // The exception names the second store's place, while location() below gives the first
            // store's in each case, whatever the outcome was.
            EXPECT_EQ(e.location, "platform/!BANNA.QX1") << c.what;
        }
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(first->saves.size(), c.first_saves) << c.what;
        EXPECT_EQ(second->saves.size(), c.second_saves) << c.what;
        EXPECT_EQ(store.location("!BANNA.QX1"), "/class/!BANNA.QX1") << c.what;
    }
}

TEST(FanOutStore, ProgressReachesBothEvenWhenTheFirstRefuses) {
    auto first = std::make_shared<Kept>(), second = std::make_shared<Kept>();
    FanOutStore refused_first(std::make_unique<FakeStore>("a", Answer::fail, first),
                              std::make_unique<FakeStore>("b", Answer::take, second, true));
    // Unlike save, progress does not stop at the first store's refusal: the second is told before
    // the first's error is passed on, still as a ScoreFileError.
    EXPECT_THROW(refused_first.progress({}), ScoreFileError);
    EXPECT_EQ(second->told.size(), 1u);
    EXPECT_TRUE(refused_first.one_learner());  // either is a learner's record

    FanOutStore refused_second(std::make_unique<FakeStore>("a", Answer::take, first),
                               std::make_unique<FakeStore>("b", Answer::fail, second));
    // Here the first has been told, so the error comes as SecondStoreFailed, as it does from save.
    EXPECT_THROW(refused_second.progress({}), SecondStoreFailed);
    EXPECT_EQ(first->told.size(), 1u);
    // Neither fake was made with one_learner set, so the answer is false; above, the second one
    // alone was enough for true.
    EXPECT_FALSE(refused_second.one_learner());
}

TEST(FanOutStore, ASaveTheSecondRefusedCountsAsSavedAndItsFailureIsShownAndKept) {
    testing::Harness h;
    auto first = std::make_shared<Kept>(), second = std::make_shared<Kept>();
    // The store goes in before h.records() is called, so that the Records under test saves through
    // it.
    h.use_store(std::make_unique<FanOutStore>(std::make_unique<FakeStore>("/class", Answer::take, first),
                                              std::make_unique<FakeStore>("platform", Answer::fail, second)));
    Records& records = h.records();
    // FanOutStore throws in this case, yet save gives true: Records takes SecondStoreFailed as a
    // save that worked and keeps the failure aside for failure().
    EXPECT_TRUE(records.save(h.console(), "!BANNA.QX1", "BYTES", any_name));
    EXPECT_EQ(first->saves, std::vector<std::string>{"!BANNA.QX1=BYTES"});
    EXPECT_FALSE(records.unsaved());  // the first has it: ending is no failure
    EXPECT_EQ(records.saved_location(), "/class/!BANNA.QX1");
    // ASSERT, because the next lines dereference failure().
    ASSERT_TRUE(records.failure());
    EXPECT_EQ(records.failure()->report, "Error 57 device failure");
    EXPECT_EQ(records.failure()->location, "platform/!BANNA.QX1");
    // The failure must also be on the screen, not just kept: the learner's console shows both the
    // error and the place.
    EXPECT_NE(h.screen_text().find("Error 57"), std::string::npos);
    EXPECT_NE(h.screen_text().find("platform/!BANNA.QX1"), std::string::npos);
}

TEST(FanOutStore, AWholeLessonWhoseSecondStoreRefusesEndsSavedAndTheTeacherIsToldWhere) {
    testing::Harness h;
    auto second = std::make_shared<Kept>();
    // A real FolderStore comes first, over the harness's own directory, so that score_file() below
    // can read back what was saved.
    h.use_store(std::make_unique<FanOutStore>(std::make_unique<FolderStore>(h.directory().string()),
                                              std::make_unique<FakeStore>("platform", Answer::fail, second)));
    testing::when_at_menu(h.sign_in()).f10().type("\r");
    // The checks run when the menu comes up during h.run(); up to there the keys and steps are
    // just being lined up.
    h.when_row(5, "TEACHER'S MENU").then([](testing::Harness& s) {
        EXPECT_EQ(s.row(23), "NOT SAVED AGAIN: Error 57 device failure");
        EXPECT_EQ(s.row(24), "platform/!BANNA.QX1");
    });
    // Ends the lesson from the teacher's menu, so that run() returns.
    h.line("1");
    EXPECT_EQ(h.run(), 0);  // the folder has the file: ending is no failure
    // Just the heading is compared: name, date, time and learner, each at its fixed place, ended
    // by CR LF.
    EXPECT_TRUE(h.score_file("!BANNA.QX1").starts_with("!BANNA.QX1    03-21-1997    10:15:00      ANNAOPB\r\n"));
    EXPECT_EQ(h.backend().reports(), "");
}

}  // namespace
}  // namespace korvela
