#include "registration_values.h"

#include "bounded_text.h"
#include "install_layout.h"

namespace {

constexpr const wchar_t* kUninstallStringFormat = L"\"%ls\\%ls\"";
constexpr const wchar_t* kQuietUninstallStringFormat = L"\"%ls\\%ls\" /S";
constexpr size_t kInstallDateLength = 8;

bool is_given(const wchar_t* text) { return text != nullptr && text[0] != L'\0'; }

bool is_install_date(const wchar_t* date) {
  if (date == nullptr || wcslen(date) != kInstallDateLength) {
    return false;
  }
  for (size_t index = 0; index < kInstallDateLength; ++index) {
    if (date[index] < L'0' || date[index] > L'9') {
      return false;
    }
  }
  return true;
}

bool has_required_inputs(const RegistrationInputs& inputs) {
  return is_given(inputs.install_directory) && is_given(inputs.display_version) &&
         is_given(inputs.publisher) && is_given(inputs.display_icon) && inputs.url != nullptr &&
         inputs.moved_from != nullptr && is_install_date(inputs.install_date);
}

// Each adder appends one entry; false when the list or the text is full.
RegistrationValue* next_entry(RegistrationValues& out, const wchar_t* name,
                              RegistrationValueKind kind) {
  if (out.count >= kRegistrationValuesCapacity) {
    return nullptr;
  }
  RegistrationValue& entry = out.entries[out.count];
  entry.name = name;
  entry.kind = kind;
  entry.text[0] = L'\0';
  entry.number = 0;
  ++out.count;
  return &entry;
}

bool add_text(RegistrationValues& out, const wchar_t* value_name, const wchar_t* value_text) {
  RegistrationValue* entry = next_entry(out, value_name, RegistrationValueKind::kText);
  return entry != nullptr && format_bounded(entry->text, kRegistrationTextCapacity, L"%ls", value_text);
}

bool add_uninstall_command(RegistrationValues& out, const wchar_t* name, const wchar_t* format,
                           const wchar_t* install_directory) {
  RegistrationValue* entry = next_entry(out, name, RegistrationValueKind::kText);
  return entry != nullptr && format_bounded(entry->text, kRegistrationTextCapacity, format,
                                            install_directory, kUninstallerFileName);
}

bool add_number(RegistrationValues& out, const wchar_t* name, unsigned long number) {
  RegistrationValue* entry = next_entry(out, name, RegistrationValueKind::kNumber);
  if (entry == nullptr) {
    return false;
  }
  entry->number = number;
  return true;
}

bool add_every_value(const RegistrationInputs& inputs, RegistrationValues& out) {
  bool fits = add_text(out, kDisplayNameValue, kDisplayName) &&
              add_text(out, L"DisplayVersion", inputs.display_version) &&
              add_text(out, L"Publisher", inputs.publisher);
  if (fits && is_given(inputs.url)) {
    fits = add_text(out, L"URLInfoAbout", inputs.url) && add_text(out, L"HelpLink", inputs.url);
  }
  fits = fits && add_text(out, L"DisplayIcon", inputs.display_icon) &&
         add_text(out, kInstallLocationValue, inputs.install_directory) &&
         add_uninstall_command(out, L"UninstallString", kUninstallStringFormat,
                               inputs.install_directory) &&
         add_uninstall_command(out, L"QuietUninstallString", kQuietUninstallStringFormat,
                               inputs.install_directory) &&
         add_number(out, L"NoModify", 1) && add_number(out, L"NoRepair", 1) &&
         add_number(out, L"EstimatedSize", inputs.estimated_size_kib) &&
         add_text(out, L"InstallDate", inputs.install_date);
  if (fits && is_given(inputs.moved_from)) {
    fits = add_text(out, kMovedFromValue, inputs.moved_from);
  }
  return fits;
}

}  // namespace

bool compose_registration_values(const RegistrationInputs& inputs, RegistrationValues& out) {
  out.count = 0;
  if (!has_required_inputs(inputs) || !add_every_value(inputs, out)) {
    out.count = 0;
    return false;
  }
  return true;
}
