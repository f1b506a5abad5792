#include "platform/win32/services_win.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/handles_win.h"

namespace vx::win {

std::wstring SystemMessage(DWORD error) {
  wchar_t buffer[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, buffer, 512, nullptr);
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  if (text.empty()) {
    wchar_t number[16];
    text = std::wstring(L"Error ") + _ultow(error, number, 10) + L".";
  }
  return text;
}

int ScaleTwips(int twips, int dpi) { return MulDiv(twips, dpi, 1440); }

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Windows 7 without the DLL search update refuses the flag: the full path then, no search.
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  wchar_t folder[MAX_PATH];
  UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  return LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
}

std::string AnsiCodecWin::ToAnsi(std::wstring_view text) {
  if (text.empty()) return {};
  int wide = static_cast<int>(text.size());
  int size = WideCharToMultiByte(CP_ACP, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), wide, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring AnsiCodecWin::FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  int narrow = static_cast<int>(bytes.size());
  int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), narrow, nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), narrow, out.data(), size);
  return out;
}

std::wstring AnsiCodecWin::Unrepresentable(std::wstring_view text) {
  // UTF-8 holds every character; it refuses the flags and the default-character test below.
  bool utf8 = GetACP() == CP_UTF8;
  std::wstring missing;
  for (size_t i = 0; i < text.size(); ++i) {
    // A character outside the basic plane is a surrogate pair: judged, and named, whole.
    size_t length =
        IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]) ? 2 : 1;
    std::wstring character(text.substr(i, length));
    i += length - 1;
    BOOL usedDefault = FALSE;
    char bytes[8];
    int size = WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                                   character.data(), static_cast<int>(length), bytes, sizeof bytes,
                                   nullptr, utf8 ? nullptr : &usedDefault);
    if ((size == 0 || usedDefault) && missing.find(character) == std::wstring::npos) {
      missing += character;
    }
  }
  return missing;
}

bool AnsiCodecWin::Decodes(std::string_view bytes) {
  return bytes.empty() || MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

FileKind FileServiceWin::Kind(std::string_view name) {
  DWORD attributes = GetFileAttributesA(std::string(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Only a name that is not there is missing; one that cannot be looked at, the read explains.
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::Missing
                                                                          : FileKind::Ordinary;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
  if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return FileKind::HiddenOrSystem;
  return FileKind::Ordinary;
}

IoResult FileServiceWin::Read(std::string_view name, std::string& bytes, size_t limit) {
  UniqueHandle file(CreateFileA(std::string(name).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return IoResult::Fail(SystemMessage(GetLastError()));
  bytes.clear();
  char buffer[16384];
  while (bytes.size() < limit) {
    DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - bytes.size()));
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, want, &got, nullptr)) {
      return IoResult::Fail(SystemMessage(GetLastError()));
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return IoResult::Ok();
}

namespace {

IoResult WriteAllFlushed(HANDLE file, std::string_view bytes) {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return IoResult::Fail(SystemMessage(GetLastError()));
  }
  // A short write sets no error of its own: the last error would read as a success.
  if (written != bytes.size()) return IoResult::ShortWrite(written, bytes.size());
  if (!FlushFileBuffers(file)) return IoResult::Fail(SystemMessage(GetLastError()));
  return IoResult::Ok();
}

}  // namespace

IoResult FileServiceWin::WriteNew(std::string_view name, std::string_view bytes,
                                  std::string& temporary) {
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kTemporaryNameAttempts &&
                        (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
       ++attempt) {
    temporary = TemporaryName(name, GetCurrentProcessId(), attempt);
    IoResult written = IoResult::Ok();
    {
      UniqueHandle file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.valid()) {
        error = GetLastError();
        continue;
      }
      written = WriteAllFlushed(file.get(), bytes);
    }
    if (!written.ok) DeleteFileA(temporary.c_str());
    return written;
  }
  return IoResult::Fail(SystemMessage(error));
}

IoResult FileServiceWin::Replace(std::string_view from, std::string_view to) {
  return Move(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

IoResult FileServiceWin::Rename(std::string_view from, std::string_view to) {
  return Move(from, to, MOVEFILE_WRITE_THROUGH);
}

IoResult FileServiceWin::Move(std::string_view from, std::string_view to, DWORD flags) {
  std::string source(from), target(to);
  DWORD attributes = GetFileAttributesA(target.c_str());
  bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  // Another program (a virus scanner, an editor) may hold the file for a moment.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(source.c_str(), target.c_str(), flags)) return IoResult::Ok();
    DWORD error = GetLastError();
    bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                error == ERROR_LOCK_VIOLATION;
    if (!busy || readOnly || attempt == 19 || Kind(to) == FileKind::Folder) {
      return IoResult::Fail(SystemMessage(error));
    }
    Sleep(50);
  }
}

void FileServiceWin::Remove(std::string_view name) { DeleteFileA(std::string(name).c_str()); }

std::wstring FileServiceWin::FullPath(std::string_view name) {
  std::string relative(name);
  char buffer[MAX_PATH * 4];
  DWORD length = GetFullPathNameA(relative.c_str(), sizeof buffer, buffer, nullptr);
  if (length == 0 || length >= sizeof buffer) return ansi_.FromAnsi(relative);
  return ansi_.FromAnsi(std::string_view(buffer, length));
}

namespace {

// The shell's open may use COM and asks for an apartment without OLE1 DDE, set up once before
// its first use. Loaded on demand: a program with nothing to launch never pays for COM.
void InitializeComOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  using CoInit = HRESULT(WINAPI*)(void*, DWORD);
  auto init = FindFunction<CoInit>(LoadSystemLibrary(L"ole32.dll"), "CoInitializeEx");
  if (init) init(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

// "scheme:rest" with no spaces, as a long web address is; a drive letter is no scheme, and
// neither is a long run of letters before a colon (schemes are short words).
bool LooksLikeUrl(const std::string& text) {
  constexpr size_t kLongestScheme = 32;
  size_t colon = text.find(':');
  if (colon < 2 || colon > kLongestScheme || colon == std::string::npos ||
      text.find(' ') != std::string::npos) {
    return false;
  }
  for (size_t i = 0; i < colon; ++i) {
    char c = text[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

intptr_t ShellServiceWin::Execute(uint32_t window, const char* operation, const std::string& file,
                                  const char* parameters, const std::string& directory, int show) {
  // The ANSI open can never take a file name this long, and Wine's overflows its stack on one:
  // such a text can only be a command line, which "not found" hands on to.
  if (file.size() >= MAX_PATH && !LooksLikeUrl(file)) return SE_ERR_FNF;
  InitializeComOnce();
  HINSTANCE result = ShellExecuteA(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)),
                                   operation, file.c_str(), parameters, directory.c_str(), show);
  return reinterpret_cast<intptr_t>(result);
}

bool ProcessServiceWin::StartCommandLine(const std::string& commandLine) {
  // The system takes at most 32,767 characters with the terminator; say no before it does.
  int wide = MultiByteToWideChar(CP_ACP, 0, commandLine.data(),
                                 static_cast<int>(std::min<size_t>(commandLine.size(), 1u << 20)),
                                 nullptr, 0);
  if (commandLine.size() >= (1u << 20) || wide >= 32767) return false;
  std::string line(commandLine);  // CreateProcess may write into it
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMINNOACTIVE;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return false;
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  return true;
}

std::wstring ProcessServiceWin::ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  // "C:" alone would mean the drive's current folder, not its root.
  return path.substr(0, slash > 0 && path[slash - 1] == L':' ? slash + 1 : slash);
}

bool TrayShellWin::NotifyIcon(uint32_t message, const TrayRecord& record) {
  // The shell may read a full record whatever cbSize says: hand it zeroed room behind ours.
  NOTIFYICONDATAA data{};
  static_assert(sizeof data >= kTrayRecordSize);
  std::memcpy(&data, record.data(), record.size());
  return Shell_NotifyIconA(message, &data) != FALSE;
}

}  // namespace vx::win
