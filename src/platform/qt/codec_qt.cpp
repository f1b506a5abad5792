// Text on Linux is UTF-8: the settings file's bytes and the command lines.
#include <QString>

#include "platform/qt/services_qt.h"

namespace vx::qt {

namespace {

// The code points UTF-8 can carry: below 0x110000 and not a surrogate half, 0xD800 to 0xDFFF.
bool Encodable(wchar_t c) {
  auto code = static_cast<uint32_t>(c);
  return code < 0x110000 && (code < 0xD800 || code > 0xDFFF);
}

}  // namespace

// Encodes by hand, one to four bytes by range; a character that cannot be encoded becomes '?'.
// Example: U+00E9 is below 0x800, giving 0xC3 0xA9.
std::string AnsiCodecQt::ToAnsi(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    auto code = static_cast<uint32_t>(c);
    if (!Encodable(c)) {
      out += '?';
    } else if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::wstring AnsiCodecQt::FromAnsi(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdWString();
}

// Accepts only well-formed UTF-8: a valid lead byte, enough continuation bytes of the form
// 10xxxxxx, no overlong form, nothing past 0x10FFFF and no surrogate. Example: C3 A9 decodes to
// 0xE9, at least 0x80, so passes; E0 80 80 decodes to 0, below 0x800, so fails.
bool AnsiCodecQt::Decodes(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    // Masking with 0x7F shifted by the length keeps the lead's payload bits: 5 for two bytes, 4
    // for three, 3 for four.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::wstring AnsiCodecQt::Unrepresentable(std::wstring_view text) {
  std::wstring missing;
  for (wchar_t c : text) {
    // Each such character once, in order of first appearance.
    if (!Encodable(c) && missing.find(c) == std::wstring::npos) missing += c;
  }
  return missing;
}

}  // namespace vx::qt
