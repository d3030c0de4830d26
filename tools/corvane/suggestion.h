// "did you mean": the candidate nearest to what the user typed, when one is near enough to be a
// typo of it rather than another word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_cli {

// A candidate equal to typed but for letter case first; otherwise the one fewest edits away
// (an insertion, a deletion, a change or two neighbours swapped, letter case aside), when that is
// at most a third of what was typed (at least one edit). The earlier candidate wins a tie.
std::optional<std::string> Nearest(std::string_view typed, const std::vector<std::string>& candidates);

// "\ndid you mean \"NAME\"?" for the nearest candidate, to follow a message; empty when none is near.
std::string DidYouMean(std::string_view typed, const std::vector<std::string>& candidates);

}  // namespace corvane_cli
