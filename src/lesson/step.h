#pragma once

// The places control goes between screens.  Procedures that hand control on
// return the next step to the one loop in run_program, so neither a
// hand-over nor a restart grows the stack.

namespace korvela {

enum class Step {
    start,          // start-up: reset, title, sign-in, directions, catalogue
    menu,           // the menu of texts (and the exercise it starts)
    score_summary,  // the score summary
    save_scores,    // the score file
    teachers_menu,  // the teacher's choices
};

}  // namespace korvela
