#pragma once
// The line buffer the scene text parser shares between its block readers,
// and the scanning of the values on a line.
//
// A line ends after a carriage return (kept in the line), after a line feed
// that does not follow a carriage return (removed), after 1000 characters,
// or at the end of the text. So CR, CRLF and LF files all read one line per
// text line; in CRLF files the LF starts the next line, where every scan
// skips it as white space.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class AsxLineReaderC {
 public:
  static constexpr size_t LINE_LIMIT = 1000;
  static constexpr size_t TOKEN_LIMIT = 255;

  // The whole file as bytes; UTF-16 text (with its byte-order mark) is
  // turned into UTF-8 first and a UTF-8 byte-order mark is dropped.
  explicit AsxLineReaderC(std::string text);

  // The next line; false when the text has ended (no line was read).
  bool read_line();
  const char* get_line() const { return m_acLine; }
  // First white-space-delimited word of the line, cut at TOKEN_LIMIT; empty
  // for a blank line.
  const char* get_token() const { return m_acToken; }
  bool is(const char* keyword) const;
  bool has_open_brace() const;
  bool is_close() const { return m_acToken[0] == '}' && m_acToken[1] == 0; }

  // Text between the first double quote and the next one (or the end of the
  // line, line ends excluded); empty without a quote.
  std::string get_quoted() const;
  // Text between the first "(" and the next ")" (or the end of the line).
  std::string get_value_list() const;

  // Skips the keyword, then reads up to `n` integers / floats in order;
  // answers how many were converted (the rest are left as they are).
  int scan_ints(int32_t* out, int n) const;
  int scan_floats(float* out, int n) const;
  // Skips the keyword and one integer (the item number of list lines), then
  // reads up to `n` floats / integers.
  int scan_numbered_floats(float* out, int n) const;
  int scan_numbered_ints(int32_t* out, int n) const;
  // Skips the keyword, reads one integer, then up to `n` floats; answers
  // the count of numbers converted, the integer included.
  int scan_int_floats(int32_t& first, float* out, int n) const;
  // The integer after the word that starts at the first occurrence of
  // `marker` in the line ("A:" in a face line); false when absent.
  bool scan_after(const char* marker, int32_t& out) const;

  // Byte offset of the next line in the text.
  size_t get_position() const { return m_uiPos; }

 private:
  std::string m_sText;
  size_t m_uiPos = 0;
  char m_acLine[LINE_LIMIT + 1] = {};
  char m_acToken[TOKEN_LIMIT + 1] = {};
};

// The scanning cursor behind the scan_ operations, kept apart so the parser
// can read the tokens of a line one after another (morph keys).
class AsxScanC {
 public:
  explicit AsxScanC(const char* text) : m_pText(text) {}
  // Skips white space and one word; false when there is none.
  bool skip_word();
  bool read_int(int32_t& out);
  bool read_float(float& out);
  const char* get_rest() const { return m_pText; }

 private:
  void skip_space();
  const char* m_pText;
};

// UTF-16 (by its byte-order mark) to UTF-8; other text unchanged, without
// a UTF-8 byte-order mark.
std::string asx_text_to_utf8(std::string bytes);
