// The product's name, which the game gives the engine before it logs a line or
// opens a file: the prefix of every warning ("NAME: ..."), the data folder
// ("$XDG_DATA_HOME/NAME/") and the first line of the store ("NAME-store 1").
// A stored file keeps its format only under the same name.
// Main thread; set once, at start-up.
#pragma once

#include <string>
#include <string_view>

namespace eng {

/// Names the product: lower-case letters, digits and '-', 1 to 32 of them.
void setProductName(std::string_view name);
/// The name given, or empty before the game gave one.
const std::string& productName();

}  // namespace eng
