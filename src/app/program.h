#pragma once

#include "console/console.h"
#include "record/record_store.h"

namespace korvela {

struct Lesson;

// Runs the whole program on the console, its score files going to `store`,
// and returns its exit status.
int run_program(Console& console, RecordStore& store);

// The same, on a lesson the caller can look into while it runs.
int run_program(Console& console, RecordStore& store, Lesson& lesson);

}  // namespace korvela
