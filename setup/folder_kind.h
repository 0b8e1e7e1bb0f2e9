// What a folder holds, as far as Setup may touch it: only an installation, or
// what a removal cut short leaves, is ever replaced. The folder check and the
// recovery's decisions judge folders in these same terms.
#pragma once

enum class FolderKind {
  kAbsent,
  // Empty folders only, and at the top velmarrow-start.log and
  // velmarrow-files.txt: what a removal cut short leaves. Counts as empty.
  kLeftovers,
  // Holds velmarrow.exe, which an installation gets last and loses first.
  kWhole,
  // No velmarrow.exe, but the installation's file list and other files: a
  // deletion cut short.
  kPart,
  // Anything else: someone else's files.
  kForeign,
};
