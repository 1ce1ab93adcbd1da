/*
 * Drives the program as a chain of steps: run_step calls the function for the current step, and
 * what it returns is the step to run next. Two exceptions cut across the chain: StopKeyFired puts
 * another step in place, ProgramEnded ends the run with its status. The lesson and the records
 * live outside the loop, so they carry over between steps.
 */
#include "app/program.h"

#include "app/start.h"
#include "app/stop_step.h"
#include "console/control.h"
#include "lesson/lesson.h"
#include "lesson/step.h"
#include "menu/menu.h"
#include "record/records.h"
#include "scores/save_scores.h"
#include "scores/score_summary.h"
#include "scores/teachers_menu.h"

namespace korvela {

namespace {

Step run_step(Step step, Lesson& lesson, Console& console, Records& records) {
    switch (step) {
        case Step::start:
            records.forget();  // a new run: no save made, none failed
            return start_program(lesson, console);
        case Step::menu: return show_menu(lesson, console, records);
        case Step::score_summary: return score_summary(lesson, console);
        case Step::save_scores: return save_scores(lesson, console, records);
        case Step::teachers_menu: return show_teachers_menu(lesson, console, records);
    }
    // Only a value that matches no case gets here; the run then begins anew.
    return Step::start;
}

}  // namespace

int run_program(Console& console, RecordStore& store) {
    Lesson lesson;
    return run_program(console, store, lesson);
}

int run_program(Console& console, RecordStore& store, Lesson& lesson) {
    Records records(store);
    Step step = Step::start;
    try {
        for (;;) {
            // Inside the loop, so that a fired stop key ends one step and not the run.
            try {
                step = run_step(step, lesson, console, records);
            } catch (const StopKeyFired& fired) {
                // Whatever ran is abandoned; the registered handler takes over.
                step = handler_step(fired);
            }
        }
    } catch (const ProgramEnded& ended) {
        return ended.status;
    }
}

}  // namespace korvela
