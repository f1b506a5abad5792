// The test helpers run under Wine speak UTF-8 on their command lines and outputs.
#pragma once

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

inline std::wstring Widen(const char* text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  // With a length of -1 the counted size includes the terminating null, so trimming to wcslen
  // drops it; a failed conversion counts zero and gives an empty string.
  out.resize(wcslen(out.c_str()));
  return out;
}

inline std::string Utf8(const wchar_t* text) {
  if (!text) return "";
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  // Trimmed the same way, dropping the terminator that the -1 length counted.
  out.resize(std::strlen(out.c_str()));
  return out;
}
