/*
 * Declares the Windows side of the platform services: the ANSI code-page codec, file, shell,
 * process and tray services, and helpers for system error text, twips scaling and loading system
 * DLLs. FileServiceWin takes file names as ANSI bytes and turns full paths back into wide text
 * through the AnsiCodec it holds by reference, so that codec must outlive it.
 */
#pragma once

#include <windows.h>

#include "platform/services.h"

namespace vx::win {

// The system's text for an error code with trailing line breaks and spaces trimmed, or "Error N."
// when the system has no text for it.
std::wstring SystemMessage(DWORD error);
// Twips to pixels at 1440 twips per inch: 1440 twips at 96 dpi give 96.
int ScaleTwips(int twips, int dpi);

// A DLL of the system's, loaded from the system folder only, never from a search that could
// find one beside the program first.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Null when the module is null or does not export the name.
template <typename Function>
Function FindFunction(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

class AnsiCodecWin final : public AnsiCodec {
 public:
  std::string ToAnsi(std::wstring_view text) override;
  std::wstring FromAnsi(std::string_view bytes) override;
  std::wstring Unrepresentable(std::wstring_view text) override;
  bool Decodes(std::string_view bytes) override;
};

class FileServiceWin final : public FileService {
 public:
  explicit FileServiceWin(AnsiCodec& ansi) : ansi_(ansi) {}
  FileKind Kind(std::string_view name) override;
  IoResult Read(std::string_view name, std::string& bytes, size_t limit) override;
  IoResult WriteNew(std::string_view name, std::string_view bytes, std::string& temporary) override;
  IoResult Replace(std::string_view from, std::string_view to) override;
  IoResult Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view name) override;
  std::wstring FullPath(std::string_view name) override;

 private:
  // Tries up to 20 times, 50 ms apart, but only while the target is busy, not read-only and not a
  // folder.
  IoResult Move(std::string_view from, std::string_view to, DWORD flags);

  AnsiCodec& ansi_;
};

class ShellServiceWin final : public ShellService {
 public:
  intptr_t Execute(uint32_t window, const char* operation, const std::string& file,
                   const char* parameters, const std::string& directory, int show) override;
};

class ProcessServiceWin final : public ProcessService {
 public:
  bool StartCommandLine(const std::string& commandLine) override;
  std::wstring ProgramFolder() override;
};

class TrayShellWin final : public TrayShell {
 public:
  bool NotifyIcon(uint32_t message, const TrayRecord& record) override;
};

}  // namespace vx::win
