// Scratch folders for tests: each new and empty, under the system temp folder,
// and removed when the test process ends (LAPTAP_KEEP_TEST_DIRS=1 keeps them
// for a look after a failure).
#pragma once

#include <string>

namespace scratch {

// A new empty folder, its name starting with "laptap-test-TAG-".
std::string freshDir(const std::string& tag);

}  // namespace scratch
