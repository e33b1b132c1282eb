// Two texts compared for the tests, however large: alike, or where they
// first differ, said at once. (GoogleTest's own message for two unequal
// texts of many lines is a line diff whose time grows with the square of
// their length: minutes for a batch's output.)
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace same_text_detail {

// The line of `text` that holds byte `at`, escaped to show every byte, cut
// to a few hundred.
inline std::string LineAt(std::string_view text, size_t at) {
  if (at >= text.size()) return "(the text ends here)";
  size_t before = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  size_t start = before == std::string_view::npos ? 0 : before + 1;
  size_t end = std::min(text.find('\n', at), std::min(text.size(), start + 300));
  std::string shown = "\"";
  for (char c : text.substr(start, end - start)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
      shown += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return shown + "\"";
}

}  // namespace same_text_detail

// Success when `actual` and `expected` are the same bytes; otherwise a
// failure naming the first byte that differs (its index and line), both
// bytes, both lines there and both sizes.
inline testing::AssertionResult SameText(std::string_view actual, std::string_view expected) {
  auto [mine, theirs] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (mine == actual.end() && theirs == expected.end()) return testing::AssertionSuccess();
  size_t at = static_cast<size_t>(mine - actual.begin());
  size_t line = 1 + static_cast<size_t>(std::count(actual.begin(), mine, '\n'));
  auto byte = [](std::string_view text, size_t i) {
    return i < text.size() ? std::to_string(static_cast<unsigned char>(text[i])) : std::string("none");
  };
  using same_text_detail::LineAt;
  return testing::AssertionFailure() << "the texts first differ at byte " << at << " (line " << line
                                     << "): " << byte(actual, at) << " against " << byte(expected, at)
                                     << "\n  actual line:   " << LineAt(actual, at)
                                     << "\n  expected line: " << LineAt(expected, at) << "\n  sizes " << actual.size()
                                     << " and " << expected.size();
}
