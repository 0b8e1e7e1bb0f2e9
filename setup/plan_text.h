// The decision a run takes before NSIS lays the new files out, handed to the
// engine's later calls as a text the script keeps in a variable: the engine
// keeps nothing between two calls, and the later calls must act on what the
// first one decided, not on what the folders look like by then.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "install_layout.h"
#include "recovery_plan.h"

struct RunPlan {
  InstallPlan install;
  // The installation registered in another folder (move_from_registered).
  PathBuffer registered;
  // The previous installer's <folder>.old-N beside the target and beside the
  // registered folder, whose user's files are carried and which go at the end.
  uint64_t legacy_beside_target;
  uint64_t legacy_beside_registered;
};

// Room for the text of any plan.
constexpr size_t kPlanTextCapacity = 320;

// Writes plan as text into text (kPlanTextCapacity characters). Calls
// nothing of the platform.
void encode_run_plan(const RunPlan& plan, wchar_t* text);

// Reads a text encode_run_plan wrote. Returns false, plan zeroed, for any
// other text. Calls nothing of the platform.
bool decode_run_plan(const wchar_t* text, RunPlan& plan);
