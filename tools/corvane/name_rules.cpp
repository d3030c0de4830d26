/*
 * Puts a name through two tests in turn; the first that fails throws.
 */
#include "tools/corvane/name_rules.h"

#include "tools/corvane/failure.h"
#include "tools/corvane/listed_name.h"

namespace corvane_cli {

void CheckNewName(std::string_view name) {
  // find_first_not_of gives npos for an empty name too, so the empty test keeps it out of this
  // refusal.
  if (!name.empty() && name.find_first_not_of(' ') == std::string_view::npos)
    throw CommandFailure("the name " + ListedName(name) + " is only blanks; a name needs something to see", kUsage);
  if (HoldsControlCharacter(name))
    throw CommandFailure("the name " + ListedName(name) + " holds a control character (tab, newline, ...); a name "
                         "cannot",
                         kUsage);
}

}  // namespace corvane_cli
