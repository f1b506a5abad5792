// Launching on Linux as Windows' shell would: open what exists, start the rest as a command
// line split as a shell splits it.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstring>

#include "platform/qt/services_qt.h"

namespace vx::qt {

namespace {

// Text that names a resource by its scheme (https://..., mailto:...): the desktop opens it.
bool LooksLikeUrl(const QString& text) {
  if (text.contains(QLatin1Char(' '))) return false;
  QUrl url(text, QUrl::StrictMode);
  // One letter before the colon would be a drive, not a scheme.
  return url.isValid() && url.scheme().size() > 1 && !url.isRelative();
}

}  // namespace

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word.append(line.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size() &&
            std::strchr("\"\\$`", line[i + 1]) != nullptr) {
          ++i;
        }
        word += line[i];
      }
    } else if (c == '\\') {
      if (i + 1 < line.size()) word += line[++i];
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

intptr_t ShellServiceQt::Execute(uint32_t, const char*, const std::string& file, const char*,
                                 const std::string& directory, int) {
  QString name = QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()));
  if (name.isEmpty()) return kShellNotFound;
  if (!name.contains(QLatin1Char('/')) && !QStandardPaths::findExecutable(name).isEmpty()) {
    return kShellNotFound;
  }
  // A relative name is taken from the current folder, as the shell takes it.
  QFileInfo info(name);
  if (info.exists()) {
    if (info.isFile() && info.isExecutable()) {
      QProcess process;
      process.setProgram(info.absoluteFilePath());
      process.setWorkingDirectory(QString::fromUtf8(directory.c_str()));
      process.setStandardInputFile(QProcess::nullDevice());
      return process.startDetached() ? kShellOk : kShellAccessDenied;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))
               ? kShellOk
               : kShellNoAssociation;
  }
  if (LooksLikeUrl(name)) {
    return QDesktopServices::openUrl(QUrl(name, QUrl::StrictMode)) ? kShellOk : kShellNoAssociation;
  }
  return kShellNotFound;
}

bool ProcessServiceQt::StartCommandLine(const std::string& commandLine) {
  auto words = SplitCommandLine(commandLine);
  if (!words || words->empty()) return false;
  QStringList arguments;
  for (size_t i = 1; i < words->size(); ++i) arguments << QString::fromStdString((*words)[i]);
  // A bare word is looked up in PATH alone, never in the current folder, as a shell does.
  QString program = QString::fromStdString(words->front());
  if (!program.contains(QLatin1Char('/'))) {
    program = QStandardPaths::findExecutable(program);
    if (program.isEmpty()) return false;
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // In the folder of the settings, where the user's relative paths point; the program's own
  // folder is /usr/bin once installed.
  process.setWorkingDirectory(QDir::currentPath());
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

std::wstring ProcessServiceQt::ProgramFolder() {
  return QCoreApplication::applicationDirPath().toStdWString();
}

}  // namespace vx::qt
