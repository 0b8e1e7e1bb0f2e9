/*
 * Parses the updater's command tail into an UpdaterRequest and composes the command lines it
 * writes for its copy and for Setup. read_updater_request skips blanks, treats an empty tail as a
 * check, and after the install switch reads the length, the signature and the quoted folder in
 * that order, each reader taking the word that word_length finds. Any failure leaves a zeroed
 * request marked kInvalid. The composers write into buffers of kUpdaterCommandCapacity characters
 * and empty them when the text does not fit.
 */
#include "updater_command.h"

#include <windows.h>
#include <wincrypt.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "base64_bytes.h"
#include "updater_names.h"

namespace {

// Base64 of 64 bytes: 88 characters with its padding.
constexpr size_t kSignatureTextLength = 88;

const wchar_t* skip_blanks(const wchar_t* text) {
  while (*text == L' ' || *text == L'\t') {
    ++text;
  }
  return text;
}

// The word at text up to the next blank or the end; its length.
size_t word_length(const wchar_t* text) {
  size_t length = 0;
  while (text[length] != L'\0' && text[length] != L' ' && text[length] != L'\t') {
    ++length;
  }
  return length;
}

bool read_length(const wchar_t* text, size_t length, unsigned long long& out) {
  // At most 18 digits keeps the value below 10^18, so it cannot overflow and stays below 2^63. A
  // leading zero is refused, which also refuses "0" and gives each length one spelling: "1048576"
  // reads as 1048576, "01048576" fails.
  if (length == 0 || length > 18 || text[0] == L'0') {
    return false;
  }
  unsigned long long value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < L'0' || text[i] > L'9') {
      return false;
    }
    value = value * 10 + static_cast<unsigned long long>(text[i] - L'0');
  }
  out = value;
  return true;
}

bool read_signature(const wchar_t* text, size_t length, Ed25519Signature& out) {
  char narrow[kSignatureTextLength + 1] = {};
  if (length != kSignatureTextLength) {
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    // Characters above 0x7F are refused before the cast, so a wide character cannot be cut down
    // into one that base64 accepts.
    if (text[i] > 0x7F) {
      return false;
    }
    narrow[i] = static_cast<char>(text[i]);
  }
  return decode_base64_bytes(narrow, length, out.bytes, kEd25519SignatureSize);
}

bool is_absolute_folder(const wchar_t* folder) {
  // "C:\Apps" passes as a drive and "\\server\share" as a share. The && order stops at the
  // terminator, so a short string such as "C" is never read past its end.
  const bool drive = ((folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z')) &&
                     folder[1] == L':' && folder[2] == L'\\';
  const bool share = folder[0] == L'\\' && folder[1] == L'\\';
  return drive || share;
}

// "<folder>" and nothing after it but blanks.
bool read_quoted_folder(const wchar_t* text, PathBuffer& out) {
  if (*text != L'"') {
    return false;
  }
  const wchar_t* start = text + 1;
  const wchar_t* end = wcschr(start, L'"');
  // The folder's length must leave room for the terminator written below.
  if (end == nullptr || static_cast<size_t>(end - start) >= kPathCapacity) {
    return false;
  }
  if (*skip_blanks(end + 1) != L'\0') {
    return false;
  }
  wmemcpy(out, start, static_cast<size_t>(end - start));
  out[end - start] = L'\0';
  return is_absolute_folder(out);
}

bool read_install_request(const wchar_t* text, UpdaterRequest& out) {
  const size_t length_text = word_length(text);
  if (!read_length(text, length_text, out.length)) {
    return false;
  }
  text = skip_blanks(text + length_text);
  const size_t signature_text = word_length(text);
  if (!read_signature(text, signature_text, out.signature)) {
    return false;
  }
  return read_quoted_folder(skip_blanks(text + signature_text), out.install_directory);
}

}  // namespace

void read_updater_request(const wchar_t* tail, UpdaterRequest& out) {
  out = UpdaterRequest{};
  const wchar_t* text = skip_blanks(tail != nullptr ? tail : L"");
  if (*text == L'\0') {
    out.mode = UpdaterMode::kCheck;
    return;
  }
  const size_t switch_length = wcslen(kUpdaterInstallSwitch);
  if (word_length(text) == switch_length && _wcsnicmp(text, kUpdaterInstallSwitch, switch_length) == 0) {
    // The request is read into a local, so a partly read install never reaches out. Any failure
    // falls through to the reset below.
    UpdaterRequest install = {};
    if (read_install_request(skip_blanks(text + switch_length), install)) {
      out = install;
      out.mode = UpdaterMode::kInstall;
      return;
    }
  }
  out = UpdaterRequest{};
  out.mode = UpdaterMode::kInvalid;
}

bool compose_install_command(wchar_t* out, const wchar_t* copy_path, unsigned long long length,
                             const Ed25519Signature& signature, const wchar_t* install_directory) {
  wchar_t signature_text[kSignatureTextLength + 4] = {};
  // This is the buffer's size in characters, with room for the 88 base64 characters and a
  // terminator. The call also writes the length it produced back through this pointer.
  DWORD signature_length = kSignatureTextLength + 4;
  out[0] = L'\0';
  if (!CryptBinaryToStringW(signature.bytes, kEd25519SignatureSize, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF,
                            signature_text, &signature_length)) {
    return false;
  }
  const int written = _snwprintf(out, kUpdaterCommandCapacity, L"\"%ls\" %ls %llu %ls \"%ls\"", copy_path,
                                 kUpdaterInstallSwitch, length, signature_text, install_directory);
  // _snwprintf returns a negative value when the text is cut. When the text exactly fills the
  // buffer, it writes no terminator. The >= check refuses both cases.
  if (written < 0 || static_cast<size_t>(written) >= kUpdaterCommandCapacity) {
    out[0] = L'\0';
    return false;
  }
  return true;
}

bool compose_setup_command(wchar_t* out, const wchar_t* setup_path, const wchar_t* log_path,
                           const wchar_t* install_directory) {
  const int written = _snwprintf(out, kUpdaterCommandCapacity, L"\"%ls\" /S /NOCLOSE \"/LOG=%ls\" /D=%ls",
                                 setup_path, log_path, install_directory);
  // The same rule as the install command: a cut or unterminated line is emptied and refused.
  if (written < 0 || static_cast<size_t>(written) >= kUpdaterCommandCapacity) {
    out[0] = L'\0';
    return false;
  }
  return true;
}
