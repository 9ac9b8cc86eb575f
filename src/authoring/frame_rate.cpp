/*
 * Parses a frame-rate text into an exact fraction. A slash splits the numerator from the
 * denominator, a dot turns the decimals into a power-of-ten denominator, and anything else is a
 * whole number over 1. The result is reduced by the gcd before the 32-bit limit is checked.
 */
#include "authoring/frame_rate.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>
#include <string_view>

namespace {

// Up to ten digits and nothing else.
bool read_whole(std::string_view digits, int64_t& value) {
  // The digit check rejects a leading minus that from_chars would accept. Ten digits always fit in
  // int64.
  return !digits.empty() && digits.size() <= 10 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc();
}

}  // namespace

bool parse_frame_rate(const std::string& text, FrameRateC& rate) {
  constexpr int64_t LIMIT = std::numeric_limits<int32_t>::max();
  const std::string_view s(text);
  int64_t num = 0, den = 1;
  const size_t slash = s.find('/');
  const size_t dot = s.find('.');
  if (slash != std::string_view::npos) {
    if (!read_whole(s.substr(0, slash), num) || !read_whole(s.substr(slash + 1), den)) return false;
  } else if (dot != std::string_view::npos) {
    const std::string_view whole = s.substr(0, dot), fraction = s.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 6 || !read_whole(whole, num) || !read_whole(fraction, den)) return false;
    int64_t scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    // For "29.97": whole 29, den 97, scale 100, so num 2997 over 100. For "0.25": 25/100, which
    // the gcd reduces to 1/4. At most 10 digits times 10^6 stays within int64.
    num = num * scale + den;
    den = scale;
  } else if (!read_whole(s, num)) {
    return false;
  }
  if (num <= 0 || den <= 0) return false;
  const int64_t common = std::gcd(num, den);
  num /= common;
  den /= common;
  // The check comes after reduction, so "60000/2002" passes as 30000/1001.
  if (num > LIMIT || den > LIMIT) return false;
  rate = {num, den};
  return true;
}
