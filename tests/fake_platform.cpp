/*
 * Records each platform call in `log` and in typed lists, and answers from queued results or from
 * an in-memory `files` map. Each file operation first looks up `failures` by "op:name" and, on a
 * match, fails with that message before touching `files`; `killAt` throws Killed at a chosen point
 * of a save, leaving the map as a dying process would. Queued answers are taken front first, with
 * a fixed default once a queue is empty.
 */
#include "fake_platform.h"

#include <algorithm>

namespace vx::test {

std::string Narrow(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) out += c < 256 ? static_cast<char>(c) : '?';
  return out;
}

void FakePlatform::Show() {
  log.push_back("Show");
  // onActivate fires only when a hidden window becomes visible; a Show on a window already shown
  // logs but raises nothing.
  bool wasVisible = visible;
  visible = true;
  if (!wasVisible && onActivate) onActivate();
}

void FakePlatform::Hide() {
  log.push_back("Hide");
  visible = false;
}

void FakePlatform::SetWindowPos(int insertAfter, int x, int y, int cx, int cy, int flags) {
  log.push_back("SetWindowPos(" + std::to_string(insertAfter) + "," + std::to_string(x) + "," +
                std::to_string(y) + "," + std::to_string(cx) + "," + std::to_string(cy) + "," +
                std::to_string(flags) + ")");
}

void FakePlatform::SetText(Field field, std::wstring_view text) { texts[field] = text; }

void FakePlatform::PaintBackground(const std::vector<GradientBand>& bands) {
  log.push_back("Paint");
  paints.push_back(bands);
}

void FakePlatform::EnableTimer1(bool enabled) {
  log.push_back(enabled ? "Timer1(on)" : "Timer1(off)");
  timer1Enabled = enabled;
}

// openBoxes is raised while duringBox runs, so a box opened from inside it pushes maxOpenBoxes to
// 2 and tests can see nesting. The answer is 1 when no answer is queued.
int FakePlatform::ShowMessageBox(std::wstring_view prompt, int style, std::wstring_view title) {
  log.push_back("MessageBox(" + std::to_string(style) + "," + Narrow(title) + ")");
  boxes.push_back({std::wstring(prompt), style, std::wstring(title)});
  ++openBoxes;
  maxOpenBoxes = std::max(maxOpenBoxes, openBoxes);
  if (duringBox) duringBox();
  --openBoxes;
  if (answers.empty()) return 1;
  int answer = answers.front();
  answers.pop_front();
  return answer;
}

void FakePlatform::ShowSplashModal() {
  log.push_back("ShowSplashModal");
  if (onSplash) onSplash();
}

void FakePlatform::EndProcess() {
  log.push_back("EndProcess");
  throw ProcessEnded();
}

// The key joins the operation and the name, as "write:vextorin.cfg.4242.tmp"; a match returns the
// injected message as the failure.
IoResult FakePlatform::Failure(const char* op, std::string_view name) {
  auto it = failures.find(std::string(op) + ":" + std::string(name));
  if (it == failures.end()) return IoResult::Ok();
  return IoResult::Fail(it->second);
}

FileKind FakePlatform::Kind(std::string_view name) {
  auto it = files.find(std::string(name));
  return it == files.end() ? FileKind::Missing : it->second.kind;
}

IoResult FakePlatform::Read(std::string_view name, std::string& bytes, size_t limit) {
  log.push_back("Read(" + std::string(name) + ")");
  if (IoResult f = Failure("read", name); !f.ok) return f;
  auto it = files.find(std::string(name));
  if (it == files.end()) return IoResult::Fail(L"The system cannot find the file specified.");
  if (it->second.kind == FileKind::Folder || it->second.locked) {
    return IoResult::Fail(L"Access is denied.");
  }
  // largestRead grows only for reads that reached an existing, readable file, and it keeps the
  // limit asked for, not the bytes returned.
  largestRead = std::max(largestRead, limit);
  bytes = it->second.bytes.substr(0, limit);
  return IoResult::Ok();
}

IoResult FakePlatform::WriteNew(std::string_view name, std::string_view bytes,
                                std::string& temporary) {
  // Tries up to kTemporaryNameAttempts names and stops at the first one not in `files`; if every
  // name is taken, the last one stays and the write fails with "The file exists.".
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = TemporaryName(name, processId, attempt);
    if (!files.count(temporary)) break;
  }
  log.push_back("Write(" + temporary + ")");
  if (IoResult f = Failure("write", temporary); !f.ok) return f;
  if (files.count(temporary)) return IoResult::Fail(L"The file exists.");
  // "write-partial" leaves half the bytes under the temporary name, and that file is not added to
  // `writes`. "after-write" leaves the whole file before throwing.
  if (killAt == "write-partial") {
    files[temporary] = File{std::string(bytes.substr(0, bytes.size() / 2))};
    throw Killed();
  }
  files[temporary] = File{std::string(bytes)};
  writes.push_back(temporary);
  if (killAt == "after-write") throw Killed();
  return IoResult::Ok();
}

IoResult FakePlatform::Replace(std::string_view from, std::string_view to) {
  log.push_back("Replace(" + std::string(from) + "," + std::string(to) + ")");
  // Failures are keyed by the destination. A missing destination is created; a folder, locked or
  // read-only destination is refused. "after-replace" throws only after the move is complete.
  if (IoResult f = Failure("replace", to); !f.ok) return f;
  auto src = files.find(std::string(from));
  if (src == files.end()) return IoResult::Fail(L"The system cannot find the file specified.");
  auto dst = files.find(std::string(to));
  if (dst != files.end() &&
      (dst->second.kind == FileKind::Folder || dst->second.locked || dst->second.readOnly)) {
    return IoResult::Fail(L"Access is denied.");
  }
  File moved = src->second;
  files.erase(src);
  files[std::string(to)] = moved;
  if (killAt == "after-replace") throw Killed();
  return IoResult::Ok();
}

IoResult FakePlatform::Rename(std::string_view from, std::string_view to) {
  log.push_back("Rename(" + std::string(from) + "," + std::string(to) + ")");
  if (IoResult f = Failure("rename", to); !f.ok) return f;
  auto src = files.find(std::string(from));
  if (src == files.end()) return IoResult::Fail(L"The system cannot find the file specified.");
  // Unlike Replace, Rename refuses any destination that already exists.
  if (files.count(std::string(to))) {
    return IoResult::Fail(L"Cannot create a file when that file already exists.");
  }
  File moved = src->second;
  files.erase(src);
  files[std::string(to)] = moved;
  return IoResult::Ok();
}

void FakePlatform::Remove(std::string_view name) {
  log.push_back("Remove(" + std::string(name) + ")");
  auto it = files.find(std::string(name));
  // Missing names and folders are ignored without an error.
  if (it != files.end() && it->second.kind != FileKind::Folder) files.erase(it);
}

intptr_t FakePlatform::Execute(uint32_t window, const char* operation, const std::string& file,
                               const char* parameters, const std::string& directory, int show) {
  log.push_back("ShellExecute(" + file + ")");
  // A null parameters pointer is recorded as nullopt, so tests can tell it apart from an empty
  // string.
  shellCalls.push_back({window, operation, file,
                        parameters ? std::optional<std::string>(parameters) : std::nullopt,
                        directory, show});
  if (shellResults.empty()) return 33;
  intptr_t result = shellResults.front();
  shellResults.pop_front();
  return result;
}

bool FakePlatform::StartCommandLine(const std::string& commandLine) {
  log.push_back("Start(" + commandLine + ")");
  starts.emplace_back(commandLine);
  if (startResults.empty()) return true;
  bool result = startResults.front();
  startResults.pop_front();
  return result;
}

bool FakePlatform::NotifyIcon(uint32_t message, const TrayRecord& record) {
  log.push_back("NotifyIcon(" + std::to_string(message) + ")");
  trayCalls.emplace_back(message, record);
  // Only message 0 draws from trayAddResults; every other message succeeds.
  if (message != 0 || trayAddResults.empty()) return true;
  bool result = trayAddResults.front();
  trayAddResults.pop_front();
  return result;
}

std::string FakePlatform::ToAnsi(std::wstring_view text) { return Narrow(text); }

std::wstring FakePlatform::FromAnsi(std::string_view bytes) {
  std::wstring out;
  // Each byte maps to the code point of the same value, so ToAnsi then FromAnsi gives back any
  // text made only of characters below 256.
  for (char c : bytes) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::wstring FakePlatform::Unrepresentable(std::wstring_view text) {
  std::wstring missing;
  for (wchar_t c : text) {
    if (c > 0xFF && missing.find(c) == std::wstring::npos) missing += c;
  }
  return missing;
}

std::string FakePlatform::FileBytes(const std::string& name) const {
  auto it = files.find(name);
  // A missing file reads as "<missing>", so a comparison with expected bytes fails visibly.
  return it == files.end() ? std::string("<missing>") : it->second.bytes;
}

}  // namespace vx::test
