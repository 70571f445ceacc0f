// The game's entry, with the command line as the binary or the Java host got it.
#pragma once

int laptap_main(int argc, char** argv);
