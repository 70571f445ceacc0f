// The plain native binary.
extern "C" int laptap_main(int argc, char** argv);

int main(int argc, char** argv) { return laptap_main(argc, argv); }
