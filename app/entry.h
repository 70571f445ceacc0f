// The game's entry, with the command line as the binary or the Java host got it.
#pragma once

int laptap_main(int argc, char** argv);

// The game's name, given to the engine first thing: the prefix of its warning
// lines, its data folder ("$XDG_DATA_HOME/laptap/") and the first line of its
// store ("laptap-store 1"). The saves are found and read under this name only.
inline constexpr const char* kProductName = "laptap";
