/*
 * Keeps the one product name of the process, empty until a valid one is set.
 */
#include "engine/product.h"

#include <cassert>

namespace eng {

namespace {

std::string& stored() {
    static std::string value;
    return value;
}

bool validName(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

}  // namespace

void setProductName(std::string_view name) {
    assert(validName(name) && "a product name is 1 to 32 of [a-z0-9-]");
    // With asserts compiled out, a bad name leaves the earlier one in place.
    if (validName(name)) stored() = name;
}

const std::string& productName() { return stored(); }

}  // namespace eng
