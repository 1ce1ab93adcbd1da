/*
 * Runs the program as a loop of steps sharing one Lesson, where each step function returns the
 * step to run next and only an exception leaves the loop, ProgramEnded carrying the exit status.
 */
#include "app/program.h"

#include "app/start.h"
#include "console/control.h"
#include "lesson/lesson.h"
#include "lesson/step.h"
#include "menu/menu.h"
#include "scores/save_scores.h"
#include "scores/stop_flow.h"
#include "scores/teachers_menu.h"

namespace korvela {

namespace {

Step run_step(Step step, Lesson& lesson, Console& console) {
    switch (step) {
        case Step::start: return start_program(lesson, console);
        case Step::menu: return show_menu(lesson, console);
        case Step::stop_flow: return stop_flow(lesson, console);
        case Step::save_scores: return save_scores(lesson, console);
        case Step::teachers_menu: return show_teachers_menu(lesson, console);
    }
    // A value outside the cases leads back to the start.
    return Step::start;
}

}  // namespace

int run_program(Console& console) {
    Lesson lesson;
    return run_program(console, lesson);
}

int run_program(Console& console, Lesson& lesson) {
    Step step = Step::start;
    try {
        for (;;) {
            // Inside the loop, so that a fired stop key goes on to another step instead of ending
            // the program.
            try {
                step = run_step(step, lesson, console);
            } catch (const StopKeyFired& fired) {
                // Whatever ran is abandoned; the registered handler takes over.
                step = static_cast<Step>(fired.handler);
            }
        }
    } catch (const ProgramEnded& ended) {
        return ended.status;
    }
}

}  // namespace korvela
