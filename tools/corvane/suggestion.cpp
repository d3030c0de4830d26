/*
 * Compares what was typed with the candidates in lower case: a first pass takes an equal one, and
 * only when there is none does a second pass measure edit distances and keep the smallest within a
 * limit. DidYouMean turns that result into a line to append to a message.
 */
#include "tools/corvane/suggestion.h"

#include <algorithm>
#include <cctype>

namespace corvane_cli {
namespace {

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// Edits between a and b, where swapping two neighbours counts as one (optimal string alignment).
size_t Distance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; row 0 and
  // column 0 stand for the empty prefix.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // For "ab" and "ba" this gives d[0][0] + 1 = 1, where the three edits above give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> Nearest(std::string_view typed, const std::vector<std::string>& candidates) {
  const std::string folded = Folded(typed);
  for (const std::string& candidate : candidates)
    if (Folded(candidate) == folded) return candidate;
  const size_t allowed = std::max<size_t>(1, typed.size() / 3);
  const std::string* best = nullptr;
  // One past the limit, so that the strict comparison below admits distances up to allowed: eight
  // typed characters allow 8 / 3 = 2 edits.
  size_t bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const size_t distance = Distance(folded, Folded(candidate));
    if (distance < bestDistance) {
      best = &candidate;
      bestDistance = distance;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

std::string DidYouMean(std::string_view typed, const std::vector<std::string>& candidates) {
  const std::optional<std::string> nearest = Nearest(typed, candidates);
  return nearest ? "\ndid you mean \"" + *nearest + "\"?" : std::string();
}

}  // namespace corvane_cli
