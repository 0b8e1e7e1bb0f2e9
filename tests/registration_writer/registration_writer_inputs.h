// The registration registration_writer writes, for the test that kills it
// and then checks what it left: everything but the folder, the version and
// the folder of a move is fixed.
#pragma once

#include "registration_values.h"

inline RegistrationInputs registration_writer_inputs(const wchar_t* install_directory,
                                                     const wchar_t* display_version,
                                                     const wchar_t* moved_from) {
  RegistrationInputs inputs = {};
  inputs.install_directory = install_directory;
  inputs.display_version = display_version;
  inputs.publisher = L"Velmarrow";
  inputs.url = L"https://velmarrow.invalid/library";
  inputs.display_icon = L"C:\\Icons\\velmarrow.exe,0";
  inputs.estimated_size_kib = 123456;
  inputs.install_date = L"20260311";
  inputs.moved_from = moved_from;
  return inputs;
}
