#include "plan_text.h"

#include <stdlib.h>

#include "bounded_text.h"

namespace {

wchar_t flag(bool value) { return value ? L'1' : L'0'; }

bool read_flag(wchar_t character, bool& value) {
  if (character != L'0' && character != L'1') {
    return false;
  }
  value = character == L'1';
  return true;
}

// Reads 16 hex digits and the '|' after them.
bool read_mask(const wchar_t*& at, uint64_t& mask) {
  wchar_t* end = nullptr;
  mask = wcstoull(at, &end, 16);
  if (end != at + 16 || *end != L'|') {
    return false;
  }
  at = end + 1;
  return true;
}

}  // namespace

void encode_run_plan(const RunPlan& plan, wchar_t* text) {
  format_bounded(text, kPlanTextCapacity, L"%lc%lc%lc%lc|%016llx|%016llx|%ls", flag(plan.install.replace_target),
                 flag(plan.install.clear_target), flag(plan.install.move_from_registered),
                 flag(plan.install.clear_registered), static_cast<unsigned long long>(plan.legacy_beside_target),
                 static_cast<unsigned long long>(plan.legacy_beside_registered), plan.registered);
}

bool decode_run_plan(const wchar_t* text, RunPlan& plan) {
  plan = {};
  const wchar_t* at = text;
  if (wcslen(text) < 5 || text[4] != L'|' || !read_flag(text[0], plan.install.replace_target) ||
      !read_flag(text[1], plan.install.clear_target) || !read_flag(text[2], plan.install.move_from_registered) ||
      !read_flag(text[3], plan.install.clear_registered)) {
    plan = {};
    return false;
  }
  at += 5;
  if (!read_mask(at, plan.legacy_beside_target) || !read_mask(at, plan.legacy_beside_registered) ||
      wcslen(at) >= kPathCapacity) {
    plan = {};
    return false;
  }
  wcscpy(plan.registered, at);
  return true;
}
