// nimbraupdate: reports its version and exits. The agent's full upgrade fetches this
// program, checks its SHA-256 against the published one and starts it.
#include <cstdio>
#include <cstring>

namespace {
constexpr char Version[] = "V3.1";
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: nimbraupdate [--version]\n"
                      "Reports the version of the upgrade program and ends.");
            return 0;
        }
    }
    std::printf("nimbraupdate %s: Pellaro is up to date\n", Version);
    return 0;
}
