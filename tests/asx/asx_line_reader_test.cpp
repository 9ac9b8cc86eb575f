#include "asx_parser/asx_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  AsxLineReaderC reader(text);
  std::vector<std::string> lines;
  while (reader.read_line()) lines.push_back(reader.get_line());
  return lines;
}

TEST(AsxLineReader, LineEnds) {
  const struct {
    const char* m_sName;
    std::string m_sText;
    std::vector<std::string> m_rLines;
  } cases[] = {
      // A lone line feed ends a line and is removed.
      {"LF", "*A 1\n*B 2\n", {"*A 1", "*B 2"}},
      // A carriage return ends a line and stays in it.
      {"CR", "*A 1\r*B 2\r", {"*A 1\r", "*B 2\r"}},
      // The line feed of CRLF starts the next line, as it always did.
      // ... so the file's last line feed is a last, empty line.
      {"CRLF", "*A 1\r\n*B 2\r\n", {"*A 1\r", "\n*B 2\r", ""}},
      {"mixed", "*A\n*B\r\n*C\r*D", {"*A", "*B\r", "\n*C\r", "*D"}},
      {"blank LF lines", "\n\n*A\n", {"", "", "*A"}},
      {"no end", "*A", {"*A"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.m_sText), c.m_rLines) << c.m_sName;
}

TEST(AsxLineReader, LongLinesAreReadInPiecesOfAThousand) {
  const std::vector<std::string> lines = lines_of(std::string(2500, 'x') + "\n*NEXT\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), 1000u);
  EXPECT_EQ(lines[1].size(), 1000u);
  EXPECT_EQ(lines[2].size(), 500u);
  EXPECT_EQ(lines[3], "*NEXT");
}

TEST(AsxLineReader, TokensAreCutAndBlankLinesHaveNone) {
  AsxLineReaderC reader(std::string(300, 'k') + " 1\n}\n   \n");
  ASSERT_TRUE(reader.read_line());
  EXPECT_EQ(std::string(reader.get_token()), std::string(255, 'k'));
  ASSERT_TRUE(reader.read_line());
  EXPECT_TRUE(reader.is_close());
  // A blank line keeps no word of the line before.
  ASSERT_TRUE(reader.read_line());
  EXPECT_FALSE(reader.is_close());
  EXPECT_STREQ(reader.get_token(), "");
  EXPECT_FALSE(reader.read_line());
}

TEST(AsxLineReader, ValuesAndNames) {
  AsxLineReaderC reader(
      "*CONTROL_POS_SAMPLE 160\t1.5 -2 +3e2\n"
      "*MESH_FACE    0:    A:    7 B:    1 C:    2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 2\n"
      "*NODE_NAME \"Box \xc3\xa4 \xe9\"\r\n"
      "*BITMAP \"no end\r\n"
      "*CA_VALUE_NAMES (\"a\", \"b\")\n"
      "*MESH_VERTEX 99999999999 x 1\n");
  ASSERT_TRUE(reader.read_line());
  int32_t time = 0;
  float f[8] = {};
  EXPECT_EQ(reader.scan_int_floats(time, f, 8), 4);
  EXPECT_EQ(time, 160);
  EXPECT_FLOAT_EQ(f[0], 1.5f);
  EXPECT_FLOAT_EQ(f[1], -2.0f);
  EXPECT_FLOAT_EQ(f[2], 300.0f);
  EXPECT_EQ(f[3], 0.0f);

  ASSERT_TRUE(reader.read_line());
  int32_t a = 0, b = 0, c = 0, sg = -5;
  EXPECT_TRUE(reader.scan_after("A:", a));
  EXPECT_TRUE(reader.scan_after("B:", b));
  EXPECT_TRUE(reader.scan_after("C:", c));
  EXPECT_FALSE(reader.scan_after("SG:", sg));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(sg, -5);

  // Names keep their bytes (UTF-8 and Latin-1 alike).
  ASSERT_TRUE(reader.read_line());
  EXPECT_EQ(reader.get_quoted(), "Box \xc3\xa4 \xe9");
  ASSERT_TRUE(reader.read_line());
  EXPECT_EQ(reader.get_quoted(), "no end");
  ASSERT_TRUE(reader.read_line());
  EXPECT_EQ(reader.get_value_list(), "\"a\", \"b\"");

  // Out-of-range integers saturate; a conversion failure stops the scan.
  ASSERT_TRUE(reader.read_line());
  int32_t n[2] = {};
  EXPECT_EQ(reader.scan_ints(n, 2), 1);
  EXPECT_EQ(n[0], INT32_MAX);
}

TEST(AsxLineReader, Utf16TextIsReadAsUtf8) {
  const std::string text = "*NODE_NAME \"B\xc3\xa4r\"\r\n";
  std::string le = "\xff\xfe";
  std::string be = "\xfe\xff";
  // "ä" is U+00E4.
  for (char ch : std::string("*NODE_NAME \"B")) {
    le += ch;
    le += '\0';
    be += '\0';
    be += ch;
  }
  le += std::string("\xe4\0r\0\"\0\r\0\n\0", 10);
  be += std::string("\0\xe4\0r\0\"\0\r\0\n", 10);
  EXPECT_EQ(asx_text_to_utf8(le), text);
  EXPECT_EQ(asx_text_to_utf8(be), text);
  EXPECT_EQ(asx_text_to_utf8("\xef\xbb\xbf*A"), "*A");
  // A cut-off last unit and a lone surrogate become U+FFFD.
  EXPECT_EQ(asx_text_to_utf8(std::string("\xff\xfe\x41\0\x00\xd8\x42", 7)), "A\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
