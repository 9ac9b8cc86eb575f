/*
 * Turns scene text into UTF-8, then hands it out line by line: read_line() copies the next line
 * into a fixed buffer and takes its first word as the token, and the is, get and scan methods read
 * only that current line. The scan methods use AsxScanC, a cursor over a C string that skips
 * whitespace and reads words, integers and floats.
 */
#include "asx_parser/asx_line_reader.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void append_utf8(std::string& out, uint32_t cp) {
  // Standard UTF-8 form: U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) then 0xA9 (0x80 | 0x29).
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string asx_text_to_utf8(std::string bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  // A UTF-8 byte order mark is dropped; text with no byte order mark is returned unchanged.
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return bytes.substr(3);
  if (bytes.size() < 2) return bytes;
  const bool little = byte(0) == 0xFF && byte(1) == 0xFE;
  const bool big = byte(0) == 0xFE && byte(1) == 0xFF;
  if (!little && !big) return bytes;
  std::string out;
  out.reserve(bytes.size() / 2);
  const auto unit = [&](size_t i) -> uint32_t {
    return little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
  };
  // A lone half of a surrogate pair, or an odd last byte, reads as U+FFFD.
  for (size_t i = 2; i < bytes.size(); i += 2) {
    if (i + 1 >= bytes.size()) {
      append_utf8(out, 0xFFFD);
      break;
    }
    uint32_t u = unit(i);
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. The i + 3 check ensures both bytes of the low unit exist.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    append_utf8(out, u);
  }
  return out;
}

AsxLineReaderC::AsxLineReaderC(std::string text) : m_sText(asx_text_to_utf8(std::move(text))) {}

bool AsxLineReaderC::read_line() {
  const size_t size = m_sText.size();
  if (m_uiPos >= size) {
    m_acLine[0] = 0;
    m_acToken[0] = 0;
    return false;
  }
  const char* text = m_sText.data();
  size_t n = 0;
  // A line longer than LINE_LIMIT is cut there and the rest comes back as the next line.
  while (m_uiPos < size && n < LINE_LIMIT) {
    const char c = text[m_uiPos++];
    m_acLine[n++] = c;
    if (c == '\r') break;
    // A line feed right after a carriage return starts the next line, as it
    // always has; any other ends this one.
    if (c == '\n' && !(n == 1 && m_uiPos >= 2 && text[m_uiPos - 2] == '\r')) break;
  }
  // Only a trailing line feed is dropped; a carriage return stays in the line, where the scanners
  // skip it as whitespace. n is at least 1 because a character was read.
  if (m_acLine[n - 1] == '\n') --n;
  m_acLine[n] = 0;
  // The first word.
  const char* p = m_acLine;
  while (is_space(*p)) ++p;
  size_t t = 0;
  while (*p && !is_space(*p) && t < TOKEN_LIMIT) m_acToken[t++] = *p++;
  m_acToken[t] = 0;
  return true;
}

bool AsxLineReaderC::is(const char* keyword) const { return std::strcmp(m_acToken, keyword) == 0; }

bool AsxLineReaderC::has_open_brace() const { return std::strchr(m_acLine, '{') != nullptr; }

namespace {
std::string between(const char* line, char open, char close) {
  const char* start = std::strchr(line, open);
  if (!start) return {};
  ++start;
  const char* end = std::strchr(start, close);
  // With no closing character the value runs to the line's end, less trailing CR and LF: x "box
  // gives box.
  if (!end) {
    end = start + std::strlen(start);
    while (end > start && (end[-1] == '\r' || end[-1] == '\n')) --end;
  }
  return std::string(start, end);
}
}  // namespace

std::string AsxLineReaderC::get_quoted() const { return between(m_acLine, '"', '"'); }

std::string AsxLineReaderC::get_value_list() const { return between(m_acLine, '(', ')'); }

// The first word is the keyword and is skipped; reading stops at the first thing that is not an
// integer, so the result counts the values stored.
int AsxLineReaderC::scan_ints(int32_t* out, int n) const {
  AsxScanC s(m_acLine);
  if (!s.skip_word()) return 0;
  int read = 0;
  while (read < n && s.read_int(out[read])) ++read;
  return read;
}

int AsxLineReaderC::scan_floats(float* out, int n) const {
  AsxScanC s(m_acLine);
  if (!s.skip_word()) return 0;
  int read = 0;
  while (read < n && s.read_float(out[read])) ++read;
  return read;
}

int AsxLineReaderC::scan_numbered_floats(float* out, int n) const {
  AsxScanC s(m_acLine);
  int32_t skipped = 0;
  if (!s.skip_word() || !s.read_int(skipped)) return 0;
  int read = 0;
  while (read < n && s.read_float(out[read])) ++read;
  return read;
}

int AsxLineReaderC::scan_numbered_ints(int32_t* out, int n) const {
  AsxScanC s(m_acLine);
  int32_t skipped = 0;
  if (!s.skip_word() || !s.read_int(skipped)) return 0;
  int read = 0;
  while (read < n && s.read_int(out[read])) ++read;
  return read;
}

int AsxLineReaderC::scan_int_floats(int32_t& first, float* out, int n) const {
  AsxScanC s(m_acLine);
  if (!s.skip_word() || !s.read_int(first)) return 0;
  int read = 0;
  while (read < n && s.read_float(out[read])) ++read;
  // The count includes the leading integer: one int and two floats give 3; 0 means the integer was
  // missing.
  return read + 1;
}

bool AsxLineReaderC::scan_after(const char* marker, int32_t& out) const {
  const char* at = std::strstr(m_acLine, marker);
  if (!at) return false;
  // skip_word passes the whole word the marker starts, so the number must follow after whitespace:
  // "x A: 12" gives 12 but "A:12" fails.
  AsxScanC s(at);
  return s.skip_word() && s.read_int(out);
}

void AsxScanC::skip_space() {
  while (is_space(*m_pText)) ++m_pText;
}

bool AsxScanC::skip_word() {
  skip_space();
  if (!*m_pText) return false;
  while (*m_pText && !is_space(*m_pText)) ++m_pText;
  return true;
}

bool AsxScanC::read_int(int32_t& out) {
  skip_space();
  const char* p = m_pText;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // A sign without a digit fails, and the cursor stays before the sign.
  if (*p < '0' || *p > '9') return false;
  // Saturates instead of wrapping, whatever the file holds.
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits past about 2^40 are still consumed but no longer added, keeping v within int64 while
    // far beyond INT32_MAX; the clamp below then gives INT32_MAX or INT32_MIN.
    if (v <= INT64_C(1) << 40) v = v * 10 + (*p - '0');
    ++p;
  }
  if (negative) v = -v;
  out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  m_pText = p;
  return true;
}

bool AsxScanC::read_float(float& out) {
  skip_space();
  const char* p = m_pText;
  // from_chars accepts no leading '+', so it is skipped here, but "+-" is left to fail.
  if (*p == '+' && p[1] != '-') ++p;
  const char* end = p + std::strlen(p);
  float v = 0.0f;
  const auto [next, ec] = std::from_chars(p, end, v);
  if (next == p) return false;
  // Out of range: as strtof, the infinity or zero of the right sign.
  if (ec == std::errc::result_out_of_range) {
    v = 0.0f;
    bool negative = *p == '-';
    const char* q = negative ? p + 1 : p;
    while (*q == '0' || *q == '.') ++q;
    const char* e = q;
    while (*e && *e != 'e' && *e != 'E' && !is_space(*e)) ++e;
    const bool tiny = (*e == 'e' || *e == 'E') && e[1] == '-';
    v = tiny ? 0.0f : __builtin_huge_valf();
    if (negative) v = -v;
  } else if (ec != std::errc()) {
    return false;
  }
  out = v;
  m_pText = next;
  return true;
}
