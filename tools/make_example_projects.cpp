// Writes the example projects into the examples folder from its geometry:
//   make_example_projects examples [MESH-NUMBER]
#include <cstdio>
#include <cstdlib>

#include "tools/example_projects.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s EXAMPLES-FOLDER [MESH-NUMBER]\n", argv[0]);
        return 2;
    }
    const int meshNumber = argc == 3 ? std::atoi(argv[2]) : 64;
    const norvanta::Status made = norvanta::MakeBodyInBoxProject(argv[1], meshNumber);
    if (!made) {
        std::fprintf(stderr, "%s: %s\n", argv[0], made.reason().c_str());
        return 1;
    }
    return 0;
}
