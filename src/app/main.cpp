// rushline: the game's command line.

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  // The argc test comes first, so argv[1] is read only when an argument exists.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::puts("usage: rushline --help");
    return 0;
  }
  std::fprintf(stderr, "rushline: unknown command '%s'\n", argv[1]);
  return 2;
}
